// The CIF import in the window: its button in the crystallographic group, Ctrl+I from any
// page, the real open dialog's filters, and the list of data blocks to choose from.
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "catalogue.h"
#include "fakehost.h"
#include "mainwindow.h"
#include "qthost.h"

using namespace qv;

namespace {

const QString kMgI2 = QV_CIF_CORPUS "/cod_2013551_MgI2.cif";

}  // namespace

class tst_CifImport : public QObject {
    Q_OBJECT

private slots:
    void buttonStandsRightOfTheSpaceGroupAndOverlapsNothing() {
        test::FakeHost host;
        ui::MainWindow window(host);
        auto* button = window.findChild<QPushButton*>("ButtonFromCif");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("From CIF"));
        QCOMPARE(button->parentWidget()->objectName(), QString("GroupBox7"));
        const QRect r = button->geometry();
        QCOMPARE(r.size(), window.findChild<QPushButton*>("Button1")->size());
        const QRect field = window.findChild<QLineEdit*>("Edit52")->geometry();
        QVERIFY(r.left() > field.right());
        QVERIFY(r.top() < field.bottom() && r.bottom() > field.top());  // on the field's line
        QVERIFY(button->parentWidget()->rect().contains(r));
        for (QObject* o : button->parentWidget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w == button) continue;
            // A label's own box may be wider than its text: compare what it draws.
            QRect other = w->geometry();
            if (auto* label = qobject_cast<QLabel*>(w)) other.setSize(label->sizeHint());
            QVERIFY2(!r.intersects(other), qPrintable(w->objectName() + " lies under the button"));
        }
    }

    void buttonAndCtrlIImportIntoThePhaseShown() {
        test::FakeHost host;
        ui::MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        host.openAnswers.push_back(kMgI2.toStdString());
        QTest::mouseClick(window.findChild<QPushButton*>("ButtonFromCif"), Qt::LeftButton);
        QCOMPARE(window.findChild<QLineEdit*>("Edit52")->text(), QString("P -3 m 1"));
        QCOMPARE(window.findChild<QLineEdit*>("Edit38")->text(), QString("2"));
        QCOMPARE(window.findChild<QTableView*>("StringGrid3")->model()->rowCount(), 2);
        QCOMPARE(window.Notebook()->currentIndex(), int(kPagePhases));

        // From the first page, into phase 2.
        window.Form().ComboBox3.UserPick(1);
        window.Form().RadioGroup1.UserChoose(1);
        window.Notebook()->setCurrentIndex(0);
        window.findChild<QLineEdit*>("Edit1")->setFocus();
        host.openAnswers.push_back(QString(QV_CIF_CORPUS "/amcsd_0003397_NaCl.cif").toStdString());
        QTest::keyClick(window.findChild<QLineEdit*>("Edit1"), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(host.offeredOpenNames.size(), size_t(2));
        QCOMPARE(window.Notebook()->currentIndex(), int(kPagePhases));
        QCOMPARE(window.findChild<QLineEdit*>("Edit37")->text(), QString("Halite"));
        QCOMPARE(window.Form().FPhases[2].Name, std::string("Halite"));
        QCOMPARE(window.Form().FPhases[1].Name, std::string("I2 Mg"));
    }

    void openDialogOffersCifFilesAndAllFiles() {
        ui::QtHost host;
        ui::MainWindow window(host);
        host.SetDialogParent(&window);
        QStringList filters;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            name->setText(kMgI2);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The closing box, whenever it shows: answered by pressing its button.
        QString closing;
        QTimer boxes;
        connect(&boxes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                closing = box->text();
                box->accept();
            }
        });
        boxes.start(50);
        QTest::mouseClick(window.findChild<QPushButton*>("ButtonFromCif"), Qt::LeftButton);
        QVERIFY(closing.startsWith("Phase 1 was filled from data block 2013551"));
        QCOMPARE(filters, (QStringList{"CIF files (*.cif)", "All files (*)"}));
        QCOMPARE(window.findChild<QLineEdit*>("Edit52")->text(), QString("P -3 m 1"));
    }

    void chooseItem_data() {
        QTest::addColumn<int>("pick");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("expected");
        QTest::newRow("second") << 1 << true << 1;
        QTest::newRow("first") << 0 << true << 0;
        QTest::newRow("cancelled") << 1 << false << -1;
    }
    void chooseItem() {
        QFETCH(int, pick);
        QFETCH(bool, accept);
        QFETCH(int, expected);
        ui::QtHost host;
        QStringList shown;
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown = dialog->comboBoxItems();
            dialog->setTextValue(shown.value(pick));
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        QCOMPARE(host.ChooseItem("From CIF", "Data block:", {"global", "2013551"}), expected);
        QCOMPARE(shown, (QStringList{"global", "2013551"}));
    }
};

QTEST_MAIN(tst_CifImport)
#include "tst_cifimport.moc"
