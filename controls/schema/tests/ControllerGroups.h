/*
 * Supplies one read-only table that ties each group name to the names of the widgets in that
 * group. Code that includes it looks a group up by walking the pairs, since the vector keeps the
 * written order and offers no search by key. A widget may belong to several groups, so a name does
 * not lead back to a single group.
 */
#pragma once
// The groups of the Controller page with their members in document order, as the page logic finds them.
#include <string>
#include <utility>
#include <vector>

// Nothing rejects a repeated group name or member here, so keep both unique by hand. Overlap
// between groups is normal: DigitalInput_Stop repeats the four members of DigitalInput_Stop_IO and
// adds frame_7 and line_9.
inline const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> kControllerGroups = {
    {u"Controller", {u"frame_11"}},
    {u"InfoRegister",
     {u"frame_11", u"frame_12", u"label_16", u"frame_9", u"frame_6", u"label_6", u"frame_5", u"label_27"}},
    {u"EnableDirection", {u"frame_15"}},
    {u"SpeedFeedbackSource", {u"line_26", u"label_14", u"label_23", u"line_25", u"line_35", u"pushButton_14"}},
    {u"SpeedFeedbackSensors", {u"label_14", u"line_35", u"pushButton_14"}},
    {u"HallSpeedFeedbackSource", {u"line_33"}},
    {u"RotorAngleFeedbackSource", {u"pushButton_13", u"label_13", u"line_24"}},
    {u"AnalogInput_SetValue", {u"frame_6"}},
    {u"AnalogInput_SetValue_IO", {u"label_4", u"label_16", u"pushButton_4", u"line_16"}},
    {u"AnalogInput_Offset", {u"frame_5", u"line_8"}},
    {u"AnalogInput_Offset_IO", {u"label_6", u"label_17", u"pushButton_6", u"line_10"}},
    {u"AnalogInput_SpeedRamp", {u"frame_8", u"line_11", u"line_12"}},
    {u"AnalogInput_SpeedRamp_IO", {u"label_7", u"label_18", u"pushButton_7", u"line_18"}},
    {u"AnalogInput_PGain", {u"line_13", u"frame_13"}},
    {u"AnalogInput_PGain_IO", {u"label_19", u"label_8", u"pushButton_8", u"line_19"}},
    {u"AnalogInput_IxRGain", {u"frame_14", u"line_14"}},
    {u"AnalogInput_IxRGain_IO", {u"label_20", u"label_9", u"pushButton_9", u"line_20"}},
    {u"Current_Limit", {u"frame_9", u"line_34"}},
    {u"Current_Limit_IO", {u"line_31", u"line_32", u"pushButton_15", u"label_26", u"label_27"}},
    {u"OperationMode_Current", {u"line_30"}},
    {u"DigitalInput_Stop", {u"label_15", u"pushButton_5", u"label_5", u"line_17", u"frame_7", u"line_9"}},
    {u"DigitalInput_Stop_IO", {u"label_15", u"pushButton_5", u"label_5", u"line_17"}},
    {u"DigitalInput_Enable_DI1", {u"label_21", u"label_10", u"pushButton_10", u"line_21"}},
    {u"DigitalInput_Enable_DI2", {u"label_22", u"label_11", u"pushButton_11", u"line_22"}},
};
