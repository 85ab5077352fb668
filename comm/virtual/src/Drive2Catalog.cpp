#include "comm/virtual/Drive2Catalog.h"

#include <array>
#include <vector>

#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"

using namespace korvel::comm;

namespace {

using Ids = std::uint32_t;

constexpr Ids kConfiguration[] = {0x200016, 0x200002, 0x200004, 0x200011, 0x200013, 0x200021,
                                  0x200029, 0x200023, 0x200025, 0x200015, 0x200001, 0x200003,
                                  0x200010, 0x200012, 0x200020, 0x200028, 0x200022, 0x200024};
constexpr Ids kConfigurationListed[] = {0x200016, 0x200002, 0x200004, 0x200011, 0x200013, 0x200021,
                                        0x200023, 0x200025, 0x200029, 0x200015, 0x200001, 0x200003,
                                        0x200010, 0x200012, 0x200020, 0x200022, 0x200024, 0x200028};
constexpr Ids kMotor[] = {0x200031, 0x200030, 0x200032, 0x200033, 0x200034, 0x200035, 0x200036, 0x200037};
constexpr Ids kMotorListed[] = {0x200030, 0x200033, 0x200035, 0x200037, 0x200031, 0x200032, 0x200034, 0x200036};
constexpr Ids kSensor[] = {0x200041, 0x200040, 0x200043, 0x200042, 0x200045,
                           0x200044, 0x200047, 0x200046, 0x200049, 0x200048};
constexpr Ids kSensorListed[] = {0x200041, 0x200043, 0x200045, 0x200047, 0x200049,
                                 0x200040, 0x200042, 0x200044, 0x200046, 0x200048};
constexpr Ids kCurrentMode[] = {0x200050, 0x200051, 0x200052, 0x200053, 0x200054, 0x200055};
constexpr Ids kHomingMode[] = {0x200060, 0x200061, 0x200062, 0x200063, 0x200064};
constexpr Ids kHomingModeListed[] = {0x200061, 0x200062, 0x200060, 0x200063, 0x200064};
constexpr Ids kInputsOutputs[] = {0x200070, 0x200071, 0x200072, 0x200073, 0x200074, 0x200075, 0x200076, 0x200077};
constexpr Ids kPositionCompare[] = {0x200080, 0x200081, 0x200082, 0x200083, 0x200084, 0x200085, 0x200086};
constexpr Ids kPositionCompareListed[] = {0x200081, 0x200080, 0x200086, 0x200082, 0x200083, 0x200084, 0x200085};
constexpr Ids kPositionMarker[] = {0x200090, 0x200091, 0x200092, 0x200093, 0x200094, 0x200095, 0x200096};
constexpr Ids kPositionMarkerListed[] = {0x200091, 0x200090, 0x200092, 0x200093, 0x200094, 0x200095, 0x200096};
constexpr Ids kMotionInfo[] = {0x200100, 0x200101, 0x200102, 0x200103};
constexpr Ids kMotionInfoListed[] = {0x200100, 0x200102, 0x200103, 0x200101};
constexpr Ids kPositionMode[] = {0x200110, 0x200111, 0x200112, 0x200113, 0x200114, 0x200115};
constexpr Ids kProfilePositionMode[] = {0x200120, 0x200121, 0x200122, 0x200123, 0x200124, 0x200125, 0x200126};
constexpr Ids kProfilePositionModeListed[] = {0x200120, 0x200121, 0x200124, 0x200123, 0x200122, 0x200125, 0x200126};
constexpr Ids kInterpolatedPositionMode[] = {0x200140, 0x200141, 0x200142, 0x200143,
                                             0x200144, 0x200145, 0x200146, 0x200147};
constexpr Ids kInterpolatedPositionModeListed[] = {0x200141, 0x200143, 0x200147, 0x200140,
                                                   0x200142, 0x200144, 0x200145, 0x200146};
constexpr Ids kMasterEncoderMode[] = {0x200151, 0x200150};
constexpr Ids kStepDirectionMode[] = {0x200161, 0x200160};
constexpr Ids kProfileVelocityMode[] = {0x200130, 0x200131, 0x200132, 0x200133, 0x200134, 0x200135, 0x200136};
constexpr Ids kProfileVelocityModeListed[] = {0x200130, 0x200131, 0x200134, 0x200133, 0x200132, 0x200135, 0x200136};
constexpr Ids kStateMachine[] = {0x200170, 0x200171, 0x200172, 0x200173, 0x200174,
                                 0x200175, 0x200176, 0x200177, 0x200178, 0x200179};
constexpr Ids kStateMachineListed[] = {0x200170, 0x200172, 0x200171, 0x200173, 0x200174,
                                       0x200175, 0x200177, 0x200176, 0x200178, 0x200179};
constexpr Ids kVelocityMode[] = {0x200200, 0x200201, 0x200202, 0x200203, 0x200204, 0x200205};

constexpr CatalogSetDef kMotorSet{u"Motor", kMotor, kMotorListed};
constexpr CatalogSetDef kSensorSet{u"Sensor", kSensor, kSensorListed};
constexpr const CatalogSetDef* kConfigurationNested[] = {&kMotorSet, &kSensorSet};
constexpr CatalogSetDef kPositionCompareSet{u"Position Compare", kPositionCompare, kPositionCompareListed};
constexpr CatalogSetDef kPositionMarkerSet{u"Position Marker", kPositionMarker, kPositionMarkerListed};
constexpr const CatalogSetDef* kInputsOutputsNested[] = {&kPositionCompareSet, &kPositionMarkerSet};

constexpr CatalogSetDef kConfigurationSet{u"Configuration", kConfiguration, kConfigurationListed, kConfigurationNested};
constexpr CatalogSetDef kHomingModeSet{u"HomingMode", kHomingMode, kHomingModeListed};
constexpr CatalogSetDef kInputsOutputsSet{u"Input and Outputs", kInputsOutputs, {}, kInputsOutputsNested};
constexpr CatalogSetDef kMotionInfoSet{u"MotionInfo", kMotionInfo, kMotionInfoListed};
constexpr CatalogSetDef kProfilePositionModeSet{u"ProfilePositionMode", kProfilePositionMode,
                                                kProfilePositionModeListed};
constexpr CatalogSetDef kInterpolatedPositionModeSet{u"InterpolatedPositionMode", kInterpolatedPositionMode,
                                                     kInterpolatedPositionModeListed};
constexpr CatalogSetDef kProfileVelocityModeSet{u"ProfileVelocityMode", kProfileVelocityMode,
                                                kProfileVelocityModeListed};
constexpr CatalogSetDef kStateMachineSet{u"StateMachine", kStateMachine, kStateMachineListed};
constexpr CatalogSetDef kCurrentModeSet{u"CurrentMode", kCurrentMode, {}};
constexpr CatalogSetDef kPositionModeSet{u"PositionMode", kPositionMode, {}};
constexpr CatalogSetDef kMasterEncoderModeSet{u"MasterEncoderMode", kMasterEncoderMode, {}};
constexpr CatalogSetDef kStepDirectionModeSet{u"StepDirectionMode", kStepDirectionMode, {}};
constexpr CatalogSetDef kVelocityModeSet{u"VelocityMode", kVelocityMode, {}};

// The DRIVE 2 group's drive sets, 0 to 14.
constexpr const CatalogSetDef* kDrive2Sets[] = {
    &kConfigurationSet,
    &kMotorSet,
    &kSensorSet,
    &kCurrentModeSet,
    &kHomingModeSet,
    &kInputsOutputsSet,
    &kMotionInfoSet,
    &kPositionModeSet,
    &kProfilePositionModeSet,
    &kInterpolatedPositionModeSet,
    &kMasterEncoderModeSet,
    &kStepDirectionModeSet,
    &kProfileVelocityModeSet,
    &kStateMachineSet,
    &kVelocityModeSet,
};

// The drive-like kinds' drive sets (DRIVE 3, DRIVE 4, CONTROLLER, AXIS), 0 to 9.
constexpr const CatalogSetDef* kDriveLikeSets[] = {
    &kConfigurationSet,
    &kMotorSet,
    &kSensorSet,
    &kHomingModeSet,
    &kInputsOutputsSet,
    &kMotionInfoSet,
    &kProfilePositionModeSet,
    &kInterpolatedPositionModeSet,
    &kProfileVelocityModeSet,
    &kStateMachineSet,
};

template <class Add>
void AddDrive2Sets(std::span<const CatalogSetDef* const> sets, Add add) {
  for (const CatalogSetDef* set : sets) add(std::make_unique<CCatalogSet_VCS<CCommand_VCS_Drive2>>(*set));
}

}  // namespace

// ---- groups ----

CCommandGroupStandard_VCS_Drive2::CCommandGroupStandard_VCS_Drive2() : CCommandGroupStandard_VCS(Sets::None) {
  AddDrive2Sets(kDrive2Sets, [this](std::unique_ptr<CCommandSetBase_VCS> set) { AddSet(std::move(set)); });
  AddSet(std::make_unique<CCommandSetObjectDictionary_VCS_CanOpen>());      // 15
  AddSet(std::make_unique<CCommandSetGeneralGateway_VCS_CanOpen>());        // 16
  AddSet(std::make_unique<CCommandSetLayerSettingServices_VCS_CanOpen>());  // 17
  AddSet(std::make_unique<CCommandSetErrorHandling_VCS_Common>());          // 18
  AddSet(std::make_unique<CCommandSetVersion_VCS_Common>());                // 19
  AddSet(std::make_unique<CCommandSetDataRecording_VCS_DataRecorder>());    // 20
  SetCatalogSets({0, 8, 4, 9, 7, 10, 11, 12, 14, 3, 6, 5, 13, 15, 16, 18, 19, 20});
}

namespace {

// The drive-like kinds' sets: ten of DRIVE 2's with the object dictionary, common and recorder sets.
template <class Add>
void AddDriveLikeSets(Add add) {
  AddDrive2Sets(kDriveLikeSets, add);
  add(std::make_unique<CCommandSetObjectDictionary_VCS_CanOpen>());    // 10
  add(std::make_unique<CCommandSetErrorHandling_VCS_Common>());        // 11
  add(std::make_unique<CCommandSetVersion_VCS_Common>());              // 12
  add(std::make_unique<CCommandSetDataRecording_VCS_DataRecorder>());  // 13
}
const std::vector<std::size_t> kDriveLikeListed{0, 6, 3, 7, 8, 5, 4, 9, 10, 11, 12, 13};

template <class Add>
void AddPlcSets(Add add) {
  add(std::make_unique<CCommandSetGeneralGateway_VCS_CanOpen>());        // 0
  add(std::make_unique<CCommandSetLayerSettingServices_VCS_CanOpen>());  // 1
  add(std::make_unique<CCommandSetObjectDictionary_VCS_CanOpen>());      // 2
  add(std::make_unique<CCommandSetErrorHandling_VCS_Common>());          // 3
  add(std::make_unique<CCommandSetVersion_VCS_Common>());                // 4
}
const std::vector<std::size_t> kPlcListed{0, 2, 3, 4};

}  // namespace

#define KORVEL_DRIVE_LIKE_GROUP(Name)                                                               \
  Name::Name() : CCommandGroupStandard_VCS(Sets::None) {                                            \
    AddDriveLikeSets([this](std::unique_ptr<CCommandSetBase_VCS> set) { AddSet(std::move(set)); }); \
    SetCatalogSets(kDriveLikeListed);                                                               \
  }
KORVEL_DRIVE_LIKE_GROUP(CCommandGroupStandard_VCS_Drive3)
KORVEL_DRIVE_LIKE_GROUP(CCommandGroupStandard_VCS_Drive4)
KORVEL_DRIVE_LIKE_GROUP(CCommandGroupStandard_VCS_Controller)
KORVEL_DRIVE_LIKE_GROUP(CCommandGroupStandard_VCS_Axis)
#undef KORVEL_DRIVE_LIKE_GROUP

CCommandGroupStandard_VCS_Plc::CCommandGroupStandard_VCS_Plc() : CCommandGroupStandard_VCS(Sets::None) {
  AddPlcSets([this](std::unique_ptr<CCommandSetBase_VCS> set) { AddSet(std::move(set)); });
  SetCatalogSets(kPlcListed);
}
CCommandGroupStandard_VCS_Plc2::CCommandGroupStandard_VCS_Plc2() : CCommandGroupStandard_VCS(Sets::None) {
  AddPlcSets([this](std::unique_ptr<CCommandSetBase_VCS> set) { AddSet(std::move(set)); });
  SetCatalogSets(kPlcListed);
}
