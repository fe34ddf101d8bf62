#include "game/CurrentServer.h"

#include "platform/registry/Registry.h"
#include "store/ServerList.h"

namespace tolvane {

void MatchRegistryServer(ServerStore& store, const platform::Prefix& prefix) {
    std::string value;
    {
        platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
        registry.OpenKey(kBattleNetKey, true);  // a key that cannot be opened reads as no value
        if (registry.ValueExists(kServerListValue)) value = registry.ReadString(kServerListValue);
    }
    TServerRecord& record = store.record();
    // Every slot is compared, so the last of several slots with that address wins.
    for (int k = 0; k < kSlots && !record.ServerName[k].empty(); ++k) {
        if (record.ServerIP[k] == value) record.CurrentServer.assign(record.ServerName[k].str());
    }
}

void ServerListClickCheck(ServerStore& store, const platform::Prefix& prefix, MainView& view) {
    TServerRecord& record = store.record();
    const int rows = view.RowCount();
    const int highlighted = view.HighlightedRow();
    for (int i = 0; i < rows; ++i) {
        if (i != highlighted) {
            view.SetChecked(i, false);
            continue;
        }
        {
            platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
            registry.OpenKey(kBattleNetKey, true);
            registry.WriteString(kServerListValue, i < kSlots ? record.ServerIP[i].str() : std::string());
        }
        view.SetChecked(i, true);
        record.CurrentServer.assign(view.RowText(i));
        store.SaveServerFile();
    }
    view.SetStatus(CurrentServerText(record));
}

}  // namespace tolvane
