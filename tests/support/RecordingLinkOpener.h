#pragma once
// A link opener that keeps what it was asked to open.
#include <vector>

#include <QUrl>

#include "ui/LinkOpener.h"

namespace tolvane::test {

class RecordingLinkOpener : public ui::LinkOpener {
public:
    void Open(const QUrl& address) override { opened.push_back(address); }
    std::vector<QUrl> opened;
};

}  // namespace tolvane::test
