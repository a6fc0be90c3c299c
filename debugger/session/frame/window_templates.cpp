/*
 * Keeps a constant table of window kinds and derives every title and document string from a row's
 * document name and kind. Lookups scan the table from the top and hand out pointers into it, which
 * stay valid for the whole run. A lookup that matches nothing gives null, so callers must test the
 * result.
 */
#include "debugger/session/frame/window_templates.h"

#include <array>

#include "platform/text.h"

namespace {

constexpr WindowTemplate kTemplates[] = {
    {2000, "USER", "USER"},
    {2100, "ZEM:", "ZEM"},
    {2200, "CODE:", "CODE"},
    {2300, "REGISTER", "REGISTER"},
    {2400, "RAM:", "RAM"},
    {2500, "ROM:", "ROM"},
    {2600, "PORT", "PORT"},
    {2700, "TRACE:", "TRACE"},
    {2900, "Break Condition", "BREAK"},
    {3000, "Watch Point", "WATCH"},
    {4000, "STACK", "STACK"},
    {4100, "C-Watchpoint:", "CWATCH"},
    {5000, "Mask Condition", "_TRCMASK"},
    {5100, "Search Condition", "_TRCSEARCH"},
    {5200, "H/W Trigger", "_HBP"},
    {5300, "Break Point", "_SBP"},
    {5400, "New Watchpoint", "_WPS"},
    {9900, "TEST:", "TEST"},
};

// A permutation of the ids in kTemplates: a new template needs an entry here too, and the array
// size must grow with it.
constexpr std::array<int, 18> kRegistrationOrder = {
    2000, 2400, 2300, 2200, 2700, 5000, 5100, 2500, 5200,
    2900, 5300, 3000, 5400, 4100, 2600, 2100, 4000, 9900,
};

}  // namespace

bool WindowTemplate::Numbered() const {
  // The search starts at index 1, so a leading colon does not count: "CODE:" matches at 4,
  // "REGISTER" nowhere.
  const std::string_view name(document);
  return name.size() > 1 && name.find(':', 1) != std::string_view::npos;
}

std::string WindowTemplate::Title(int number) const {
  if (!Numbered()) return document;
  return std::string(document) + std::to_string(number);
}

std::string WindowTemplate::MenuTitle() const {
  // "CODE:" becomes "CODE&."; "STACK" has no colon to drop and becomes "STACK&.".
  std::string name(document);
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name + "&.";
}

std::string WindowTemplate::DocumentString() const {
  if (id == 2000) return "\nUSER\nUSER\n\n.ZEM\nZEM.Document\nZEM Document";
  return std::string("\n") + document + "\n" + kind + "\n\n\n\n";
}

std::span<const WindowTemplate> WindowTemplateTable() { return kTemplates; }

const WindowTemplate* WindowTemplateById(int id) {
  for (const WindowTemplate& t : kTemplates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const WindowTemplate* WindowTemplateOfKind(std::string_view kind) {
  for (const WindowTemplate& t : kTemplates) {
    if (platform::EqualsNoCase(t.kind, kind)) return &t;
  }
  return nullptr;
}

std::span<const int> WindowTemplateRegistrationOrder() { return kRegistrationOrder; }
