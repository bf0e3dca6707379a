// The fields an item's configuration dialogs bind, and the parameters with every check box ticked.
#include "DialogFields.h"

#include <cstring>

#include "ItemTestKit.h"
#include "kav/Dialogs.h"
#include "kav/FieldType.h"

namespace kav::test {
namespace {

class FieldCollector : public DialogWalker {
public:
  DialogFields found;

protected:
  void Opened(dlg::DialogSession& session) override {
    for (const dlg::Control& c : session.Model().Controls()) {
      if (c.offset < 0) continue;
      if (c.kind == dlg::ControlKind::Int || c.kind == dlg::ControlKind::UInt || c.kind == dlg::ControlKind::Double)
        found.numbers.emplace(c.offset, c.type);
      if (c.kind == dlg::ControlKind::Check) found.checks.emplace(c.offset, std::make_pair(c.type, 0u));
      if (c.kind == dlg::ControlKind::Radio || c.kind == dlg::ControlKind::Combo || c.kind == dlg::ControlKind::List) {
        auto& [type, codes] = found.choices[c.offset];
        type = c.type;
        for (const dlg::Choice& choice : c.choices) codes.insert(choice.code);
      }
      if (c.kind == dlg::ControlKind::Bit) {
        auto [it, fresh] = found.checks.emplace(c.offset, std::make_pair(c.type, c.mask));
        if (!fresh) it->second.second |= c.mask;
      }
    }
  }
};

}  // namespace

DialogFields FieldsOfTheDialogs(TestItems* item, const std::vector<uint8_t>& params) {
  FieldCollector collector;
  DialogHost* old = GetDialogHost();
  SetDialogHost(&collector);
  std::vector<uint8_t> copy = params;
  item->ConfigureTest(copy.data());
  SetDialogHost(old);
  return collector.found;
}

std::vector<uint8_t> EveryBoxTicked(const DialogFields& fields, const std::vector<uint8_t>& params) {
  std::vector<uint8_t> ticked = params;
  for (const auto& [offset, check] : fields.checks) {
    const auto [type, mask] = check;
    const size_t size = type == dlg::FieldType::Bool ? 1 : FieldTypeSize(type);
    if (size == 0 || size > 4 || static_cast<size_t>(offset) + size > params.size()) continue;
    uint32_t word = 0;
    std::memcpy(&word, ticked.data() + offset, size);
    word = mask == 0 ? 1u : word | mask;
    std::memcpy(ticked.data() + offset, &word, size);
  }
  return ticked;
}

}  // namespace kav::test
