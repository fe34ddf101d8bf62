#include "commands/ServerList.h"

namespace tolvane {

std::string CurrentServerText(const TServerRecord& record) {
    std::string text = kCurrentServerPrefix + record.CurrentServer.str();
    if (text.size() > 39) text.resize(39);
    return text;
}

SaveFailure RefreshServerList(ServerStore& store, MainView& view) {
    TServerRecord& record = store.record();
    view.ClearRows();
    bool matched = false;
    for (int k = 0; k < kSlots && !record.ServerName[k].empty(); ++k) {
        view.AddRow(record.ServerName[k].str());
        if (record.ServerName[k] == record.CurrentServer.str()) {
            view.SetChecked(k, true);
            matched = true;
        }
    }
    // Fall back to Battle.net. A record without even slot 1 (an empty or damaged file) has
    // no row to mark, and saving it would only write over what the file still holds.
    SaveFailure failure = SaveFailure::None;
    if (!matched && view.RowCount() > 0) {
        record.CurrentServer.assign(kFallbackServerName);
        view.SetChecked(0, true);
        failure = store.SaveServerFile();
    }
    view.SetStatus(CurrentServerText(record));
    return failure;
}

}  // namespace tolvane
