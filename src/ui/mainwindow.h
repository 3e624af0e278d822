// The Qt window: every widget built from the field catalogue and bound both ways to TForm1.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "catalogue.h"
#include "form1.h"

class QTabWidget;

namespace qv::ui {

class MainWindow : public QWidget {
public:
    // Every page at once, or the page shown first and the others once the window has
    // painted (or when the user opens one before that): the program starts faster, and
    // nothing that the user or the core can see differs.
    enum class Pages { AllAtOnce, ShownFirst };

    explicit MainWindow(IHost& host, Pages build = Pages::AllAtOnce, QWidget* parent = nullptr);
    ~MainWindow() override;

    TForm1& Form() { return *form_; }
    QTabWidget* Notebook() const { return pages_; }
    bool PageBuilt(int page) const { return built_[static_cast<size_t>(page)]; }
    // The default font and its substitutes where "MS Sans Serif" is missing.
    static QFont FormFont();

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPage(int page);
    void BuildGroup(const char* group, QWidget* box);
    void BuildField(const FieldInfo& f, QWidget* box);
    void BuildSelector(const PlacedInfo& s, QWidget* page, TRadioGroup& core);
    void BuildButton(const PlacedInfo& b, QWidget* parent);
    void EnsurePage(int page);
    void SetFocusOrder(int page);
    void ReadDecimalSeparator();

    IHost& host_;
    std::unique_ptr<TForm1> form_;
    QTabWidget* pages_ = nullptr;
    std::array<bool, 4> built_{};
};

}  // namespace qv::ui
