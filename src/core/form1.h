// TForm1: the main window's controls, handlers and operations, without any toolkit.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "controls.h"
#include "host.h"
#include "phasestore.h"

namespace qv {

class TextSink;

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
    int WriteGlobalSections(TextSink& out);
    void WritePhaseBlock(TextSink& out, int k);
    // The global part and every phase block, as the save command writes them.
    void WritePcr(TextSink& out);

    // The number of phases that ComboBox3 sets: its selected index plus one, or 1.
    int PhaseCount() const;

    // Picking on the measured pattern. Each goes through the count field and the cells as
    // typing does, so the count handler sizes the table and its limits apply. Rows are
    // numbered from 1; points stay in 2theta order, regions in order of their lower limit.
    // The row taken, or 0 when the count field did not take the new count.
    int AddBackgroundPoint(double twoTheta, double intensity);
    // Moves point row to a new place; the row it now stands in.
    int MoveBackgroundPoint(int row, double twoTheta, double intensity);
    bool RemoveBackgroundPoint(int row);
    int AddExcludedRegion(double from, double to);
    bool RemoveExcludedRegion(int row);
    // The rows of a point table as numbers, as many as its count field gives.
    std::vector<std::pair<double, double>> BackgroundPoints() const;
    std::vector<std::pair<double, double>> ExcludedRegions() const;
    // The Ins code of ComboBox18.
    int InsCode() const;
    // The data file that Edit2 names: relative names from the folder of FDocumentPath,
    // ".dat" tried first when the name has no extension. Empty when no regular file is there.
    std::string DataFilePath() const;
    // "Show pattern": the data file of Edit2, or one the user picks, which then goes into
    // Edit2; the host shows it.
    void Button5Click();
    TFileDialog OpenDialog3;  // the pattern's data file

private:
    void WireHandlers();
    void SetPhaseCaptions(int n);
    void ShowPhase(int n);
    void ImportPoints(TFileDialog& dialog, TEdit& count, TStringGrid& grid);

    IHost& host_;
};

}  // namespace qv
