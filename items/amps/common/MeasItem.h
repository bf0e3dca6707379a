// The frame every AMPS measurement item shares: its name, the description for the editor, the attenuations from the common settings, the report's headings and the check of the answer's parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "AmpsCommon.h"
#include "kav/ItemKit.h"
#include "kav/Module.h"
#include "kav/SubModuleLink.h"

namespace kav::amps {

// The settings of the preparation, from a block that names its fields like every measurement item's.
template <class P>
VoiceChannel VoiceOf(const P& p) {
  return {p.VoiceChannel, p.VoiceMac, p.Scc, p.VoiceLevel, p.AttenuationIn, p.AttenuationOut};
}

// Whether the voice-channel heading of an item's table shows the SAT colour code after the RF level.
enum class SccInHeading { No, Yes };

// The untemplated halves of the frame, with the shared texts' ids.
const char* DescriptionText(ModuleHandle module, const char* field, size_t size, char* scratch);
bool EnoughParts(SubModuleLink& link, ModuleHandle module, size_t parts);
std::string Text(ModuleHandle module, int id);
void VoiceHeading(SubModuleLink& link, ModuleHandle module, int headingId, SccInHeading scc, const VoiceChannel& voice);
void FilterHeading(SubModuleLink& link, ModuleHandle module, int32_t bandPass, int32_t weighting);

template <class P, class M>
class MeasItem : public TableItem<P, M> {
public:
  MeasItem(std::span<const Field> paramFields, std::span<const Field> measFields, int nameId)
      : TableItem<P, M>(paramFields, measFields), nameId_(nameId) {}

  void GetName(char* buffer, int length) override { CopyItemName(this->ModuleHandle, nameId_, buffer, length); }
  const char* GetDescription(void* initset) override {
    return DescriptionText(this->ModuleHandle, static_cast<const P*>(initset)->Description, sizeof(P::Description),
                           description_);
  }
  // The connector comes from the tester at every run.
  void CommonSettings(void* initset, void* block) override {
    auto* p = static_cast<P*>(initset);
    TakeCommonSettings(block, p->AttenuationIn, p->AttenuationOut);
  }

protected:
  std::string Text(int id) const { return amps::Text(this->ModuleHandle, id); }
  void Header(const std::string& text) { this->Link->ShowTestSetHeader(text.c_str(), true); }
  // Splits the newest answer; too few parts stop the item with the message, and it stores nothing of them.
  bool Enough(size_t parts) { return EnoughParts(*this->Link, this->ModuleHandle, parts); }
  // The voice channel's heading (string `headingId` of the item's table) and the analyzer filters' line.
  void VoiceHeaders(const P& p, int headingId, SccInHeading scc) {
    VoiceHeading(*this->Link, this->ModuleHandle, headingId, scc, VoiceOf(p));
    FilterHeading(*this->Link, this->ModuleHandle, p.BandPass, p.Weighting);
  }

private:
  int nameId_;
  // GetDescription's terminated copy of a field without terminator; a plain buffer, since the program
  // frees the item without running its destructor.
  char description_[sizeof(P::Description) + 1] = {};
};

}  // namespace kav::amps
