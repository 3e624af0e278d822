// The field catalogue: every control of the window with its place, texts, items and hint.
#pragma once

#include <string>
#include <vector>

namespace qv {

enum Page { kPageGeneral = 0, kPageInstrumental = 1, kPagePhases = 2, kPageRemaining = 3 };

struct PageInfo {
    const char* name;
    const char* caption;
};

// A framed group; x, y are from the top-left corner of its page.
struct GroupInfo {
    const char* name;
    Page page;
    const char* caption;
    int x, y, w, h;
    bool perPhase;
};

enum class FieldKind { Edit, Combo };

// One text or choice field; places are from the top-left corner of its group box.
struct FieldInfo {
    const char* name;
    FieldKind kind;
    const char* group;
    const char* label;    // plain label text
    int labelX;
    const char* greek;    // a label piece in the Greek symbol font, "" when none
    int greekX;
    int x, y, width;
    const char* defaultText;
    const char* resetText;  // what Clear Forms writes
    std::vector<std::string> items;
    const char* hint;  // "" when the field has none
};

enum class LabelStyle { Normal, Degree };

// A label that belongs to no field (headings, unit marks).
struct StaticLabelInfo {
    const char* group;
    const char* text;
    int x, y;
    LabelStyle style;
};

struct GridInfo {
    const char* name;
    const char* group;
    int x, y, w, h;
    std::vector<std::string> headers;
    int rowHeight;
    const char* hint;
};

// Controls that stand directly on a page or in a group box: selectors, buttons, heading.
struct PlacedInfo {
    const char* name;
    const char* parent;  // page or group box name
    const char* caption;
    int x, y, w, h;
};

// The form's font, MS Sans Serif, and its substitutes in order of preference.
const std::vector<const char*>& FormFontFamilies();

const std::vector<PageInfo>& Pages();
const std::vector<GroupInfo>& Groups();
// Text and choice fields in catalogue order, the order Clear Forms resets them in.
const std::vector<FieldInfo>& Fields();
const std::vector<StaticLabelInfo>& StaticLabels();
const std::vector<GridInfo>& Grids();
const std::vector<PlacedInfo>& Selectors();
const std::vector<PlacedInfo>& Buttons();
const PlacedInfo& PhaseHeading();

const FieldInfo* FindField(const std::string& name);
const GroupInfo* FindGroup(const std::string& name);
bool IsPerPhase(const FieldInfo& f);

// Keyboard focus order of each page, by control name (groups stand for their contents).
const std::vector<std::string>& FocusOrder(Page page);
// The controls of one group box in keyboard focus order.
std::vector<std::string> GroupFocusOrder(const std::string& group);

}  // namespace qv
