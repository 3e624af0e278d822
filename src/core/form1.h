// TForm1: the main window's controls, handlers and operations, without any toolkit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "controls.h"
#include "host.h"
#include "pcrdocument.h"
#include "phasestore.h"

namespace qv {

class TextSink;

// What an opened file gave that no field shows and saving writes back: the refinement
// codes of the global lines and of the background points, and the refined-parameter count.
struct TKeptValues {
    int32_t RefinedParameters = 0;
    PcrCodes ZeroCodes{};
    std::array<double, 8> BackgroundCoefficients{};
    PcrCodes BackgroundCodes{};
    std::vector<double> BackgroundPointCodes;  // row r at r - 1
};

class TForm1 {
public:
    static constexpr int kEdits = 79;
    static constexpr int kComboBoxes = 26;

    // Builds every control with its start text and runs the start-up steps.
    // No change handler runs until construction is over.
    explicit TForm1(IHost& host);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    TEdit& Edit(int n);
    TComboBox& ComboBox(int n);
    TEdit* FindEdit(const std::string& name);
    TComboBox* FindComboBox(const std::string& name);
    TStringGrid* FindGrid(const std::string& name);
    TRadioGroup* FindSelector(const std::string& name);
    TCaption* FindCaption(const std::string& name);

private:
    std::array<TEdit, kEdits + 1> edits_;
    std::array<TComboBox, kComboBoxes + 1> combos_;

public:
    // The controls that handlers address by name.
    TEdit& Edit3;
    TEdit& Edit4;
    TEdit& Edit5;
    TEdit& Edit37;
    TEdit& Edit38;
    TEdit& Edit74;
    TComboBox& ComboBox3;
    TComboBox& ComboBox4;
    TStringGrid StringGrid1{"StringGrid1", 3, 2};  // excluded regions
    TStringGrid StringGrid2{"StringGrid2", 3, 2};  // background points
    TStringGrid StringGrid3{"StringGrid3", 8, 2};  // atoms of the current phase
    TRadioGroup RadioGroup1;
    TRadioGroup RadioGroup2;
    TCaption GroupBox6{"GroupBox6", "Phase 1"};
    TCaption GroupBox7{"GroupBox7", "Crystallographic parameters for Phase 1"};
    TCaption Label115{"Label115", "Phase 1"};
    TPageControl PageControl1;
    TFileDialog OpenDialog1;  // background points
    TFileDialog OpenDialog2;  // excluded regions
    TFileDialog SaveDialog1;

    TPhaseStore FPhases;
    int FCurrentPhase = 1;
    // The PCR file last saved (or opened), UTF-8; empty until then. Relative data-file
    // names are taken from its folder.
    std::string FDocumentPath;

    // Handlers.
    void Edit4Change();
    void Edit5Change();
    void Edit38Change();
    void ComboBox4Change();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    // Operations.
    void InitPhases();
    void SavePhase();
    void LoadPhase(int n);
    void SelectPhase(int n);
    // The global part and every phase block, as the save command writes them.
    void WritePcr(TextSink& out);

    // The number of phases that ComboBox3 sets: its selected index plus one, or 1.
    int PhaseCount() const;

    // Opening a PCR file.
    TFileDialog OpenDialogPcr;
    TKeptValues FKept;
    // The "Open PCR file" button: the open dialog, then OpenPcr.
    void ButtonOpenClick();
    // Reads the file (UTF-8 path) and fills the window from it, all or nothing; boxes say
    // why a file cannot be opened and what it holds that saving will not write back.
    bool OpenPcr(const std::string& path);
    // The document that saving writes: every field read as the writer reads it, phase by
    // phase through SelectPhase, so number errors come in the order they always did.
    PcrDocument CaptureDocument();
    // Fills every page from a document without running any change handler.
    void ApplyDocument(const PcrDocument& doc);

private:
    void WireHandlers();
    void SetPhaseCaptions(int n);
    void ShowPhase(int n);
    void ImportPoints(TFileDialog& dialog, TEdit& count, TStringGrid& grid);

    IHost& host_;
};

}  // namespace qv
