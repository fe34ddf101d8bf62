// Host-name lookups need a Qt event loop on the test's thread. Qt's resolver threads are made
// from this thread, so once it stands in a namespace of the test's own (loopback only), no
// resolver query can leave the machine.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "HostLookupSupport.h"

namespace tolvane::test {
bool g_insideOwnNamespace = false;
}

int main(int argc, char** argv) {
    std::string whyNot;
    static auto ns = tolvane::test::NetNamespace::Make(whyNot);
    if (ns) {
        ns->EnterThisThread();
        tolvane::test::g_insideOwnNamespace = true;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
