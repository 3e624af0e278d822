// The Qt window: every widget built from the field catalogue and bound both ways to TForm1.
#pragma once

#include <QWidget>
#include <memory>

#include "catalogue.h"
#include "form1.h"

class QTabWidget;

namespace qv::ui {

class MainWindow : public QWidget {
public:
    explicit MainWindow(IHost& host, QWidget* parent = nullptr);
    ~MainWindow() override;

    TForm1& Form() { return *form_; }
    QTabWidget* Pages() const { return pages_; }
    // The default font and its substitutes where "MS Sans Serif" is missing.
    static QFont FormFont();

protected:
    void changeEvent(QEvent* e) override;

private:
    void BuildPage(int page);
    void BuildGroup(const char* group, QWidget* box);
    QWidget* BuildField(const FieldInfo& f, QWidget* box);
    void BuildSelector(const PlacedInfo& s, QWidget* page, TRadioGroup& core);
    void BuildButton(const PlacedInfo& b, QWidget* parent);
    void SetFocusOrder();
    void ReadDecimalSeparator();

    IHost& host_;
    std::unique_ptr<TForm1> form_;
    QTabWidget* pages_ = nullptr;
};

}  // namespace qv::ui
