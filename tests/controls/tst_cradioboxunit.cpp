/*
 * Checks the lifetime of CRadioBoxUnit. The unit creates a caption QLabel and a TRadioBox as
 * children of an owner widget and holds them through guarded pointers. Both widgets start hidden
 * and empty and are deleted with the unit. If the owner dies first, the pointers simply turn null.
 */
#include "controls/Cradioboxunit.h"
#include "controls/Radiobox.h"

#include <QLabel>
#include <QTest>

using Quillet::CRadioBoxUnit;

class TestCRadioBoxUnit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsLabelAndBoxOnOwner();
    void freesBothWhenDestroyed();
    void ownerGoingFirstLeavesNothingToFree();
};

void TestCRadioBoxUnit::createsLabelAndBoxOnOwner()
{
    QWidget owner;
    CRadioBoxUnit unit(&owner);
    QVERIFY(unit.captionLabel);
    QVERIFY(unit.radioBox);
    QCOMPARE(unit.captionLabel->parentWidget(), &owner);
    QCOMPARE(unit.radioBox->parentWidget(), &owner);
    // The selector places and shows them.
    owner.show();
    QVERIFY(!unit.captionLabel->isVisible());
    QVERIFY(!unit.radioBox->isVisible());
    QCOMPARE(unit.captionLabel->text(), QString());
    QCOMPARE(unit.radioBox->getCount(), 0);
}

void TestCRadioBoxUnit::freesBothWhenDestroyed()
{
    QWidget owner;
    QPointer<QLabel> label;
    QPointer<Quillet::TRadioBox> box;
    {
        CRadioBoxUnit unit(&owner);
        label = unit.captionLabel;
        box = unit.radioBox;
        box->setItems({QStringLiteral("a")});
    }
    QVERIFY(label.isNull());
    QVERIFY(box.isNull());
    // Once the unit's scope ends, the owner has no widget children left, so the unit deleted both
    // widgets itself rather than leaving them to the owner.
    QVERIFY(owner.findChildren<QWidget *>().isEmpty());
}

void TestCRadioBoxUnit::ownerGoingFirstLeavesNothingToFree()
{
    auto *owner = new QWidget;
    CRadioBoxUnit unit(owner);
    // Deleting the owner deletes its children, and the guarded pointers go null, so the unit's own
    // destructor then has nothing to delete.
    delete owner;
    QVERIFY(unit.captionLabel.isNull());
    QVERIFY(unit.radioBox.isNull());
}

QTEST_MAIN(TestCRadioBoxUnit)
#include "tst_cradioboxunit.moc"
