// Tables: the core table is the store; the widget shows what it holds and allows.
#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

#include "fakehost.h"
#include "gridview.h"
#include "mainwindow.h"

using namespace qv;

class tst_GridView : public QObject {
    Q_OBJECT

private slots:
    void init() {
        window = std::make_unique<ui::MainWindow>(host);
        window->Notebook()->setCurrentIndex(1);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void headersAndSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QString>("corner");
        QTest::addColumn<QString>("firstHeader");
        QTest::addColumn<QString>("firstRow");  // only the atom table is numbered at start
        QTest::newRow("excluded") << "StringGrid1" << 20 << "Excluded" << "2theta min" << "";
        QTest::newRow("background") << "StringGrid2" << 20 << "Background" << "2theta" << "";
        QTest::newRow("atoms") << "StringGrid3" << 24 << "" << "Atom" << "1";
    }
    void headersAndSizes() {
        QFETCH(QString, name);
        QFETCH(int, rowHeight);
        QFETCH(QString, corner);
        QFETCH(QString, firstHeader);
        QFETCH(QString, firstRow);
        auto* v = window->findChild<QTableView*>(name);
        QCOMPARE(v->horizontalHeader()->height(), rowHeight);
        QCOMPARE(v->verticalHeader()->defaultSectionSize(), rowHeight);
        QCOMPARE(v->horizontalHeader()->defaultSectionSize(), 64);
        QCOMPARE(v->verticalHeader()->width(), 64);
        QCOMPARE(v->model()->headerData(0, Qt::Horizontal).toString(), firstHeader);
        QCOMPARE(v->model()->headerData(0, Qt::Vertical).toString(), firstRow);
        QCOMPARE(window->Form().FindGrid(name.toStdString())->Cell(0, 0), corner.toStdString());
        QVERIFY(v->tabKeyNavigation());
        QCOMPARE(v->selectionMode(), QAbstractItemView::ContiguousSelection);
    }

    void hiddenRowsKeepTheirText() {
        TForm1& f = window->Form();
        auto* v = window->findChild<QTableView*>("StringGrid2");
        f.Edit4.SetText("5");
        QVERIFY(v->isEnabled());
        QCOMPARE(v->model()->rowCount(), 5);
        v->model()->setData(v->model()->index(4, 0), "42.5");
        QCOMPARE(f.StringGrid2.Cell(1, 5), "42.5");
        f.Edit4.SetText("2");
        QCOMPARE(v->model()->rowCount(), 2);
        f.Edit4.SetText("5");
        QCOMPARE(v->model()->index(4, 0).data().toString(), QString("42.5"));
    }

    void atomCellsEditableOnlyOnceACountIsGiven() {
        TForm1& f = window->Form();
        auto* v = window->findChild<QTableView*>("StringGrid3");
        QVERIFY(!(v->model()->flags(v->model()->index(0, 0)) & Qt::ItemIsEditable));
        f.Edit38.SetText("2");
        QVERIFY(v->model()->flags(v->model()->index(0, 0)) & Qt::ItemIsEditable);
        QCOMPARE(v->model()->index(1, 5).data().toString(), QString("0.00000"));
        QCOMPARE(v->model()->headerData(1, Qt::Vertical).toString(), QString("2"));
    }

    void typingIntoACellStoresItInTheCore() {
        TForm1& f = window->Form();
        f.Edit5.SetText("1");
        auto* v = window->findChild<QTableView*>("StringGrid1");
        v->setFocus();
        v->setCurrentIndex(v->model()->index(0, 1));
        QTest::keyClick(v, Qt::Key_1);  // a key opens the editor with that key
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != v);
        QTest::keyClicks(editor, "2.5");
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_COMPARE(f.StringGrid1.Cell(2, 1), std::string("12.5"));
    }

    void thousandsOfRowsAtOnce() {
        TForm1& f = window->Form();
        auto* v = window->findChild<QTableView*>("StringGrid2");
        f.Edit4.SetText("1234");
        QCOMPARE(v->model()->rowCount(), 1234);
        QCOMPARE(v->model()->headerData(1233, Qt::Vertical).toString(), QString("1234"));
        f.Edit4.SetText("0");
        QCOMPARE(v->model()->rowCount(), 1);
        QVERIFY(!v->isEnabled());
    }

    void cornerIsNotAButton() {
        auto* v = window->findChild<QTableView*>("StringGrid1");
        auto* corner = v->findChild<QAbstractButton*>();
        QVERIFY(corner);
        QVERIFY(!corner->isEnabled());
    }

private:
    test::FakeHost host;
    std::unique_ptr<ui::MainWindow> window;
};

QTEST_MAIN(tst_GridView)
#include "tst_gridview.moc"
