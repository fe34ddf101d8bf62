#pragma once
// What the command logic sees of the main window. The window implements it over its
// widgets; tests implement it over plain fields. All text is Windows-1252 bytes.
#include <functional>
#include <string>

namespace tolvane {

enum class Cue { MouseOver, ButtonClick, Error };

// Controls whose visibility the commands switch.
enum class Control { BtnLaunchSC, AddPanel, AboutPanel, BtnAboutOK, BtnPing };

// Modal question boxes and their answers.
enum class Question { Confirm /* Yes, No */, Warning /* OK, Cancel */, WarningOkOnly /* OK */ };
enum class Answer { Yes, No, Ok, Cancel, Closed };

class MainView {
public:
    virtual ~MainView() = default;

    // ServerList: rows, their check marks, the one highlighted row (-1 for none).
    virtual void ClearRows() = 0;
    virtual void AddRow(const std::string& text) = 0;
    virtual int RowCount() const = 0;
    virtual std::string RowText(int row) const = 0;
    virtual int HighlightedRow() const = 0;
    virtual bool IsChecked(int row) const = 0;
    // Setting a mark from the program never raises the choice of a server.
    virtual void SetChecked(int row, bool checked) = 0;

    // The status line LblStatus.
    virtual void SetStatus(const std::string& text) = 0;
    virtual std::string Status() const = 0;

    virtual void PlayCue(Cue cue) = 0;

    virtual void SetVisible(Control control, bool visible) = 0;
    virtual bool IsVisible(Control control) const = 0;

    // The server panel's boxes NameBox and IPbox.
    virtual std::string NameBoxText() const = 0;
    virtual std::string IpBoxText() const = 0;
    virtual void SetNameBoxText(const std::string& text) = 0;
    virtual void SetIpBoxText(const std::string& text) = 0;

    // A modal question box with the given caption-less kind and text; returns the answer.
    virtual Answer Ask(Question kind, const std::string& text) = 0;

    // Slow work that touches nothing of the window (Wine at work, a search of the drives, an
    // echo): runs it and returns once it has ended, handing on what it threw. The window keeps
    // painting meanwhile, takes none of the player's input and starts no other command.
    virtual void RunAside(const std::function<void()>& work) = 0;
};

}  // namespace tolvane
