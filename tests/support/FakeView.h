/*
 * A MainView whose every call reads or writes public fields, so a test can set up the window's
 * state, run the command logic, then inspect the rows, status, cues, visibility and questions
 * asked. Ask records each question and hands out the scripted answers front first. RunAside runs
 * the work at once on the calling thread and counts it. Rows and visibility are read with at(), so
 * a call naming a row or control that is not there throws instead of passing unnoticed.
 */
#pragma once
// The main window as plain fields, for testing command logic without widgets.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "view/MainView.h"

namespace tolvane::test {

class FakeView : public MainView {
public:
    struct Row {
        std::string text;
        bool checked = false;
    };
    std::vector<Row> rows;
    int highlighted = -1;
    std::string status = "Current Server  \xB7  Battle.net ";
    std::vector<Cue> cues;
    // Only these five controls, plus any set since through SetVisible, can be asked about:
    // IsVisible throws std::out_of_range for any other.
    std::map<Control, bool> visible{{Control::BtnLaunchSC, true},
                                    {Control::AddPanel, false},
                                    {Control::AboutPanel, false},
                                    {Control::BtnAboutOK, false},
                                    {Control::BtnPing, true}};
    std::string nameBox, ipBox;
    // Answers handed out by Ask, in order; Closed once they run out.
    std::vector<Answer> answers;
    struct Asked {
        Question kind;
        std::string text;
    };
    std::vector<Asked> asked;

    void ClearRows() override {
        // Resetting the highlight to -1 keeps it from naming a row that no longer exists.
        rows.clear();
        highlighted = -1;
    }
    void AddRow(const std::string& text) override { rows.push_back({text, false}); }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::string RowText(int row) const override { return rows.at(row).text; }
    int HighlightedRow() const override { return highlighted; }
    bool IsChecked(int row) const override { return rows.at(row).checked; }
    void SetChecked(int row, bool checked) override { rows.at(row).checked = checked; }
    void SetStatus(const std::string& text) override { status = text; }
    std::string Status() const override { return status; }
    void PlayCue(Cue cue) override { cues.push_back(cue); }
    void SetVisible(Control control, bool v) override { visible[control] = v; }
    bool IsVisible(Control control) const override { return visible.at(control); }
    std::string NameBoxText() const override { return nameBox; }
    std::string IpBoxText() const override { return ipBox; }
    void SetNameBoxText(const std::string& text) override { nameBox = text; }
    void SetIpBoxText(const std::string& text) override { ipBox = text; }
    Answer Ask(Question kind, const std::string& text) override {
        // The question is recorded before the answer is chosen, so it is noted even when the
        // answers have run out.
        asked.push_back({kind, text});
        if (answers.empty()) return Answer::Closed;
        Answer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }

    // Runs the work here, noting how many pieces of slow work the commands set aside.
    int asides = 0;
    void RunAside(const std::function<void()>& work) override {
        ++asides;
        work();
    }

    // Indices of the checked rows in ascending order, or empty when none is checked.
    std::vector<int> checkedRows() const {
        std::vector<int> out;
        for (int i = 0; i < RowCount(); ++i)
            if (rows[i].checked) out.push_back(i);
        return out;
    }
};

}  // namespace tolvane::test
