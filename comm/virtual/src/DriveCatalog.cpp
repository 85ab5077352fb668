#include "comm/virtual/DriveCatalog.h"

#include "comm/virtual/DriveCommands.h"

using namespace korvel::comm;

namespace {

using Ids = std::uint32_t;

constexpr Ids kConfiguration[] = {0x100001, 0x100002, 0x100005, 0x100006, 0x100007,
                                  0x100008, 0x100009, 0x100010, 0x100011, 0x100012};
constexpr Ids kConfigurationListed[] = {0x100008, 0x100002, 0x100006, 0x100010, 0x100012,
                                        0x100007, 0x100001, 0x100005, 0x100009, 0x100011};
constexpr Ids kMotor[] = {0x100020, 0x100021, 0x100022, 0x100023, 0x100024, 0x100025, 0x100026, 0x100027};
constexpr Ids kMotorListed[] = {0x100020, 0x100023, 0x100025, 0x100027, 0x100021, 0x100022, 0x100024, 0x100026};
constexpr Ids kSensor[] = {0x100030, 0x100031, 0x100032, 0x100033, 0x100034, 0x100035, 0x100036, 0x100037};
constexpr Ids kSensorListed[] = {0x100031, 0x100033, 0x100035, 0x100037, 0x100030, 0x100032, 0x100034, 0x100036};
constexpr Ids kCurrentMode[] = {0x100040, 0x100041};
constexpr Ids kHomingMode[] = {0x100060, 0x100061, 0x100062, 0x100063, 0x100064};
constexpr Ids kHomingModeListed[] = {0x100061, 0x100062, 0x100060, 0x100063, 0x100064};
constexpr Ids kInputsOutputs[] = {0x100070, 0x100071, 0x100073, 0x100074, 0x100075, 0x100076};
constexpr Ids kPositionMarker[] = {0x100090, 0x100091, 0x100092, 0x100093, 0x100094, 0x100095, 0x100096};
constexpr Ids kPositionMarkerListed[] = {0x100091, 0x100090, 0x100092, 0x100093, 0x100094, 0x100095, 0x100096};
constexpr Ids kMotionInfo[] = {0x100100, 0x100101, 0x100102, 0x100103};
constexpr Ids kMotionInfoListed[] = {0x100100, 0x100102, 0x100103, 0x100101};
constexpr Ids kPositionMode[] = {0x100110, 0x100111};
constexpr Ids kProfilePositionMode[] = {0x100120, 0x100121, 0x100122, 0x100123, 0x100124, 0x100125, 0x100126};
constexpr Ids kProfilePositionModeListed[] = {0x100120, 0x100121, 0x100124, 0x100123, 0x100122, 0x100125, 0x100126};
constexpr Ids kProfileVelocityMode[] = {0x100130, 0x100131, 0x100132, 0x100133, 0x100134};
constexpr Ids kProfileVelocityModeListed[] = {0x100130, 0x100131, 0x100134, 0x100133, 0x100132};
constexpr Ids kStateMachine[] = {0x100170, 0x100171, 0x100172, 0x100173, 0x100174,
                                 0x100175, 0x100176, 0x100177, 0x100178, 0x100179};
constexpr Ids kStateMachineListed[] = {0x100170, 0x100172, 0x100171, 0x100173, 0x100174,
                                       0x100175, 0x100177, 0x100176, 0x100178, 0x100179};
constexpr Ids kVelocityMode[] = {0x100200, 0x100201};

constexpr CatalogSetDef kMotorSet{u"Motor", kMotor, kMotorListed};
constexpr CatalogSetDef kSensorSet{u"Sensor", kSensor, kSensorListed};
constexpr const CatalogSetDef* kConfigurationNested[] = {&kMotorSet, &kSensorSet};
constexpr CatalogSetDef kPositionMarkerSet{u"Position Marker", kPositionMarker, kPositionMarkerListed};
constexpr const CatalogSetDef* kInputsOutputsNested[] = {&kPositionMarkerSet};

// The group's drive sets, 0 to 11.
constexpr CatalogSetDef kDriveSets[] = {
    {u"Configuration", kConfiguration, kConfigurationListed, kConfigurationNested},
    kMotorSet,
    kSensorSet,
    {u"CurrentMode", kCurrentMode, {}},
    {u"HomingMode", kHomingMode, kHomingModeListed},
    {u"Input and Outputs", kInputsOutputs, {}, kInputsOutputsNested},
    {u"MotionInfo", kMotionInfo, kMotionInfoListed},
    {u"PositionMode", kPositionMode, {}},
    {u"ProfilePositionMode", kProfilePositionMode, kProfilePositionModeListed},
    {u"ProfileVelocityMode", kProfileVelocityMode, kProfileVelocityModeListed},
    {u"StateMachine", kStateMachine, kStateMachineListed},
    {u"VelocityMode", kVelocityMode, {}},
};

}  // namespace

CCommandGroupStandard_VCS_Drive::CCommandGroupStandard_VCS_Drive() : CCommandGroupStandard_VCS(Sets::None) {
  for (const CatalogSetDef& set : kDriveSets) AddSet(std::make_unique<CCatalogSet_VCS<CCommand_VCS_Drive>>(set));
  AddSet(std::make_unique<CCommandSetObjectDictionary_VCS_CanOpen>());      // 12
  AddSet(std::make_unique<CCommandSetGeneralGateway_VCS_CanOpen>());        // 13
  AddSet(std::make_unique<CCommandSetLayerSettingServices_VCS_CanOpen>());  // 14
  AddSet(std::make_unique<CCommandSetErrorHandling_VCS_Common>());          // 15
  AddSet(std::make_unique<CCommandSetVersion_VCS_Common>());                // 16
  // The standalone "Motor" and "Sensor" sets and "LayerSettingServices" are not listed.
  SetCatalogSets({0, 8, 4, 7, 9, 11, 3, 6, 5, 10, 12, 13, 15, 16});
}
