#include "app/AllWindows.h"
#include "core/app/Globals.h"
#include "core/app/Pickers.h"

#include <QtTest>

#include <cstring>

using namespace lb;

// The entry points that cross subsystems: a call nobody filled in fails with its name; the one list of
// registration functions fills in every one.
class TstEntryPoints : public QObject {
    Q_OBJECT

private slots:
    void unregisteredCallFailsWithItsName()
    {
        try {
            CustomerChoice choice;
            PickCustomer(12, &choice);
            QFAIL("no exception");
        } catch (const MissingEntryPoint &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("PickCustomer")), e.what());
        }
        QVERIFY_THROWS_EXCEPTION(MissingEntryPoint, CloseProjectWindow());
    }

    // The callers keep their default arguments and hand every argument on.
    void callerHandsArgumentsOn()
    {
        static QList<int> seen;
        entryPoints().ChooseNewProject = [](int presetKdNr, NewProjectChoice *out, QWidget *owner) {
            seen = {presetKdNr, out ? 1 : 0, owner ? 1 : 0};
            out->customerKdNr = presetKdNr;
            return true;
        };
        NewProjectChoice choice;
        QVERIFY(ChooseNewProject(4711, &choice));
        QCOMPARE(seen, (QList<int>{4711, 1, 0}));
        QCOMPARE(choice.customerKdNr, 4711);
        entryPoints().ChooseNewProject = nullptr;
        QVERIFY_THROWS_EXCEPTION(MissingEntryPoint, ChooseNewProject(1, &choice));
    }

    void allFilledIn()
    {
        RegisterAllWindows();
        // The table holds function pointers alone; each slot must be set.
        using Slot = void (*)();
        static_assert(sizeof(EntryPoints) % sizeof(Slot) == 0);
        const auto *bytes = reinterpret_cast<const unsigned char *>(&entryPoints());
        const Slot none = nullptr;
        for (std::size_t i = 0; i < sizeof(EntryPoints); i += sizeof(Slot))
            QVERIFY2(std::memcmp(bytes + i, &none, sizeof(Slot)) != 0, qPrintable(QString::number(i / sizeof(Slot))));
    }
};

QTEST_MAIN(TstEntryPoints)
#include "tst_entrypoints.moc"
