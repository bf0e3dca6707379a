// The three path-loss records: byte layouts shared by the program's attenuation tables and the framework's lookup.
#pragma once
#include <cstddef>
#include <cstdint>

// Defaults for the band mask: GSM900, GSM1800, GSM1900 and WCDMA band I.
constexpr int32_t kDefaultSelectedBands = 60;

// One GSM/WCDMA phone keyed by TAC. Loss holds 40 pairs (input, output) in the
// column order GSM400 L,M; GSM850..GSM1900 L,M,H; WCDMA I..V L,M,H; VI L,M; VII..IX L,M,H.
struct TacAttenuationEntry {
  char Mobiletype[40];
  int32_t TAC;
  uint8_t pad0[4];
  double Loss[80];
  char Position[20];
  char Picturefile[260];
  uint8_t RequiresHandling;  // 0 or 1
  uint8_t pad1[3];
  int32_t SelectedBands;
};
static_assert(sizeof(TacAttenuationEntry) == 976);
static_assert(offsetof(TacAttenuationEntry, TAC) == 40);
static_assert(offsetof(TacAttenuationEntry, Loss) == 48);
static_assert(offsetof(TacAttenuationEntry, Position) == 688);
static_assert(offsetof(TacAttenuationEntry, Picturefile) == 708);
static_assert(offsetof(TacAttenuationEntry, RequiresHandling) == 968);
static_assert(offsetof(TacAttenuationEntry, SelectedBands) == 972);

// One GSM/WCDMA phone keyed by shortcut; the same 80 loss values.
struct ShortcutAttenuationEntry {
  char Shortcut[40];
  double Loss[80];
  char Position[20];
  char Picturefile[260];
  uint8_t RequiresHandling;
  uint8_t pad0[3];
  int32_t SelectedBands;
};
static_assert(sizeof(ShortcutAttenuationEntry) == 968);
static_assert(offsetof(ShortcutAttenuationEntry, Loss) == 40);
static_assert(offsetof(ShortcutAttenuationEntry, Position) == 680);
static_assert(offsetof(ShortcutAttenuationEntry, Picturefile) == 700);
static_assert(offsetof(ShortcutAttenuationEntry, RequiresHandling) == 960);
static_assert(offsetof(ShortcutAttenuationEntry, SelectedBands) == 964);

// One cdma2000 phone keyed by shortcut: 12 pairs, NMT450, CELLULAR, PCS, IMT2000 each L,M,H.
struct C2kAttenuationEntry {
  char Shortcut[40];
  double Loss[24];
  char Position[20];
  char Picturefile[260];
  uint8_t RequiresHandling;
  uint8_t pad0[7];
};
static_assert(sizeof(C2kAttenuationEntry) == 520);
static_assert(offsetof(C2kAttenuationEntry, Loss) == 40);
static_assert(offsetof(C2kAttenuationEntry, Position) == 232);
static_assert(offsetof(C2kAttenuationEntry, Picturefile) == 252);
static_assert(offsetof(C2kAttenuationEntry, RequiresHandling) == 512);

// Settings the sequence editor and the override items apply through CommonSettings.
struct CommonSettingsBlock {
  double AttenuationIn;   // dB
  double AttenuationOut;  // dB
  int32_t Connector;      // 0 RF1, 1 RF2
  int32_t ValidFlags;     // bit 0 attenuations valid, bit 1 connector valid
};
static_assert(sizeof(CommonSettingsBlock) == 24);

// Argument of UM_SET_ITEM_ATTENUATION: natural alignment, exchanged between libraries.
struct ItemAttenuationRequest {
  int32_t ItemIndex;
  double AttenuationIn;
  double AttenuationOut;
};
static_assert(sizeof(ItemAttenuationRequest) == 24);
static_assert(offsetof(ItemAttenuationRequest, AttenuationIn) == 8);

// The attenuation mode the main window answers to UM_GET_ATTENUATION_MODE.
enum AttenuationMode : int { AttModeNone = 0, AttModeTac = 1, AttModeShortcut = 2 };
