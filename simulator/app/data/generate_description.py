#!/usr/bin/env python3
"""Writes the reference device description of the Vantra controller from its object table: the description the
shipped simulation file is made from (generate_simulation_file.py beside it), and that the tests read as
testing/data/vantra/DeviceDescription.xdd.

The parameter list comes from objects.csv, the one table of the controller's objects: what the device DTM
reads from the description, what the controls read, bind and write (with the widths and access they use)
and what the simulator plays; one row per object or range of sub-indices, and "size" the bytes of a
string or domain. The data types, units, templates, groups and the device sections around it are the
fixed text below. The table is checked before anything is written: no object twice, and a sub-index 0
shares its index with further sub-indices only as the record's head (UNSIGNED8, read-only, not persistent,
its default the number of the record's members), since the description reader makes such an object the
record itself and keeps no value of it. The profile header's security code is the
SHA-256 digest of the UTF-16LE text from "<ProfileBody" to the first "</ProfileBody>", computed here with
the standard library so that it stands apart from the product's own digest code.

The user levels carry the SHA-256 digest (lower-case hex) of a password's Windows-1252 bytes. These are test
passwords only: USR_Expert "expert-test", USR_Internal "internal-test"; USR_Standard has none.

Usage: generate_description.py [--output FILE] [--variants FOLDER] [--check] [--scale N]
  --output  the description file to write (or to compare).
  --variants  the folder to write the variants into (or to compare them with), one NAME.xdd per variant of
            VARIANTS: the reference description with one thing changed (a single motor type, no analog
            outputs, ...), for the tests of that one case.
  --check   compares the file with what would be written and exits with 1 when it is stale.
  --scale   writes N times the parameters of the table (for the load benchmarks): the table itself, then
            N - 1 copies of it whose objects take fresh indexes from 0x8000 on and whose ids end in _xK.
"""
import argparse
import csv
import hashlib
import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "objects.csv")

# The four version words; the firmware package that carries this description reports the same words.
VERSIONS = [("SW", "0x0102"), ("HW", "0x0003"), ("APPNB", "0x0001"), ("APPVER", "0x0100")]

# Units a parameter names with "unitIDRef" (they live in the units list) or carries inline (no physical
# quantity of the units list fits them): id -> (quantity id or None, English label, multiplier, offset).
UNITS = {
    "U_Milliamperes": ("Q_Current", "mA", "1", "0"),
    "U_Amperes": ("Q_Current", "A", "0.001", "0"),
    "U_Rpm": ("Q_Velocity", "rpm", "1", "0"),
    "U_RpmPerSecond": ("Q_Acceleration", "rpm/s", "1", "0"),
    "U_Increments": ("Q_Position", "inc", "1", "0"),
    "U_Milliseconds": (None, "ms", "1", "0"),
    "U_Millivolts": (None, "mV", "1", "0"),
    "U_Seconds": (None, "s", "1", "0"),
    "U_DeciRpm": (None, "rpm", "0.1", "0"),
    "U_DegreesCelsius": (None, "degC", "1", "0"),
    "U_Milliohms": (None, "mOhm", "1", "0"),
    "U_Microhenries": (None, "uH", "1", "0"),
    "U_RpmPerVolt": (None, "rpm/V", "1", "0"),
    "U_MillivoltsPerKrpm": (None, "mV/1000rpm", "1", "0"),
    "U_PulsesPerTurn": (None, "pulses/turn", "1", "0"),
    "U_Percent": (None, "%", "1", "0"),
    # The offsets of the set value scalings: whole units in the controller, shown and edited with a decimal
    # place, since the scaling computes them as fractions before it rounds them to the step.
    "U_MilliamperesOneDecimal": (None, "mA", "1", "0"),
    "U_RpmOneDecimal": (None, "rpm", "1", "0"),
}
# The decimal places of the units that give them; the others take theirs from the multiplier.
UNIT_DECIMALS = {"U_MilliamperesOneDecimal": "1", "U_RpmOneDecimal": "1"}
# The bytes of every VISIBLE_STRING object of the table.
STRING_BYTES = 16
# Enumerations: id -> (base type, size in bits or None for the base type's own, entries (id, value, en, de)).
# The ones with a size of a few bits are the members of the structures below: a structure of the
# commissioning objects is 1, 2 or 4 bytes wide, as the simulator serves only those widths.
ENUMS = {
    "T_OperationMode": ("INTEGER8", None, [("E_ProfilePosition", 1, "Profile position", "Profilposition"),
                                           ("E_ProfileVelocity", 3, "Profile velocity", "Profilgeschwindigkeit"),
                                           ("E_ProfileTorque", 4, "Profile torque", "Profildrehmoment")]),
    "T_TriggerMode": ("UNSIGNED8", None, [("E_TrigRising", 1, "Rising edge", ""), ("E_TrigFalling", 2, "Falling edge", "")]),
    "T_MotorType": ("UNSIGNED8", None, [("E_MotorEC", 0, "EC", "EC"), ("E_MotorDC", 1, "DC", "DC")]),
    "T_RotorPosition": ("UNSIGNED8", None, [("E_RotorHall", 0, "Hall sensors", "Hallsensoren"),
                                            ("E_RotorSensorless", 1, "Sensorless", "Sensorlos")]),
    "T_SpeedSensor": ("UNSIGNED8", None, [("E_SpeedNone", 0, "None", "Keiner"),
                                          ("E_SpeedEncoder", 1, "Digital incremental encoder", "Inkrementalgeber"),
                                          ("E_SpeedTacho", 2, "DC tacho", "DC-Tacho"),
                                          ("E_SpeedHall", 3, "Hall sensors", "Hallsensoren"),
                                          ("E_SpeedSensorless", 4, "Sensorless", "Sensorlos")]),
    "T_ControlMode": ("UNSIGNED8", None, [("E_ModeCurrent", 1, "Current control", "Stromregelung"),
                                          ("E_ModeClosedSpeed", 2, "Closed-loop speed control", "Drehzahlregelung"),
                                          ("E_ModeOpenSpeed", 3, "Open-loop speed control", "Drehzahlsteuerung")]),
    "T_Polarity": ("UNSIGNED8", 1, [("E_PolarityNormal", 0, "Normal", "Normal"),
                                    ("E_PolarityInverted", 1, "Inverted", "Invertiert")]),
    "T_ErrorReaction": ("UNSIGNED16", 1, [("E_ReactionWarning", 0, "Warning", "Warnung"),
                                          ("E_ReactionFault", 1, "Fault", "Fehler")]),
    "T_DigitalFunction": ("UNSIGNED32", 4, [("E_DfNone", 0, "None", "Keine"), ("E_DfEnable", 1, "Enable", "Freigabe"),
                                            ("E_DfEnableCw", 2, "Enable clockwise", "Freigabe rechts"),
                                            ("E_DfEnableCcw", 3, "Enable counter-clockwise", "Freigabe links"),
                                            ("E_DfDirection", 4, "Direction", "Drehrichtung"),
                                            ("E_DfStop", 5, "Stop with deceleration", "Stopp mit Verzoegerung"),
                                            ("E_DfFixedSetValues", 6, "Fixed set values", "Festsollwerte"),
                                            ("E_DfPwm", 7, "PWM input", "PWM-Eingang"),
                                            ("E_DfFixedCurrentLimits", 8, "Fixed current limits", "Feste Stromgrenzen"),
                                            ("E_DfRcServo", 9, "RC servo input", "RC-Servo-Eingang")]),
    "T_AnalogFunction": ("UNSIGNED32", 4, [("E_AfNone", 0, "None", "Keine"), ("E_AfSetValue", 1, "Set value", "Sollwert"),
                                           ("E_AfCurrentLimit", 2, "Current limit", "Stromgrenze"),
                                           ("E_AfTacho", 3, "DC tacho", "DC-Tacho"), ("E_AfOffset", 4, "Offset", "Offset"),
                                           ("E_AfRamp", 5, "Ramp", "Rampe"),
                                           ("E_AfCurrentStiffness", 6, "Current controller stiffness",
                                            "Stromregler Steifigkeit"),
                                           ("E_AfSpeedStiffness", 7, "Speed controller stiffness",
                                            "Drehzahlregler Steifigkeit"),
                                           ("E_AfIxrCompensation", 8, "IxR compensation", "IxR-Kompensation")]),
    # The states of single lines, input functions and info register flags, members of the structures below.
    "T_LineState": ("UNSIGNED8", 1, [("E_LineLow", 0, "Low", "Low"), ("E_LineHigh", 1, "High", "High")]),
    "T_FunctionState": ("UNSIGNED16", 1, [("E_FunctionInactive", 0, "Inactive", "Inaktiv"),
                                          ("E_FunctionActive", 1, "Active", "Aktiv")]),
    "T_InfoFlag": ("UNSIGNED32", 1, [("E_InfoClear", 0, "Not active", "Nicht aktiv"),
                                     ("E_InfoSet", 1, "Active", "Aktiv")]),
    # The polarity of the digital inputs and outputs (0x3101), one byte.
    "T_PinPolarity": ("UNSIGNED8", None, [("E_PinPolarityNormal", 0, "Normal", "Normal"),
                                          ("E_PinPolarityInverted", 1, "Inverted", "Invertiert")]),
    # What an analog output puts out (0x3050): a fixed value or a voltage following a measured quantity.
    "T_AoFunction": ("UNSIGNED8", None, [("E_AoNone", 0, "None", "Keine"), ("E_AoFixedValue", 1, "Fixed value", "Festwert"),
                                         ("E_AoCurrentActual", 2, "Current actual value", "Strom Istwert"),
                                         ("E_AoCurrentDemand", 3, "Current demand value", "Strom Sollwert"),
                                         ("E_AoSpeedActual", 4, "Speed actual value", "Drehzahl Istwert"),
                                         ("E_AoSpeedDemand", 5, "Speed demand value", "Drehzahl Sollwert"),
                                         ("E_AoCurrentAveraged", 6, "Current averaged", "Strom gemittelt"),
                                         ("E_AoSpeedAveraged", 7, "Speed averaged", "Drehzahl gemittelt"),
                                         ("E_AoTemperature", 8, "Temperature", "Temperatur")]),
    # How a comparator output compares (member 0 of T_Comparator), two bits.
    "T_CompareMode": ("UNSIGNED8", 2, [("E_CompareOff", 0, "Off", "Aus"), ("E_CompareAbove", 1, "Above limit", "Oberhalb"),
                                       ("E_CompareInRange", 2, "In range", "Im Bereich"),
                                       ("E_CompareBelow", 3, "Below limit", "Unterhalb")]),
}
# The function of the analog inputs (0x3040), one byte with the functionalities of the members of 0x4130; its
# entries are those of T_AnalogFunction, named E_Ai... instead of E_Af...
ENUMS["T_AiFunction"] = ("UNSIGNED8", None, [("E_Ai" + entry_id[len("E_Af"):], value, en, de)
                                             for entry_id, value, en, de in ENUMS["T_AnalogFunction"][2]])


def analog_function_left_out(entry_id):
    """Whether the variant leaves out the analog functionality of this entry (of 0x4130's or of 0x3040's)."""
    left_out = SHAPE["analog_functions_left_out"]
    return entry_id in left_out or (entry_id.startswith("E_Ai") and "E_Af" + entry_id[len("E_Ai"):] in left_out)
# The members of the analog input functionalities (0x4130/0) by input.
ANALOG_INPUT_MEMBERS = {name: f"SAnalogInputConfigurations_{member}" for name, member in (
    ("A1", "AI1"), ("A2", "AI2"), ("PWM", "PWMDI1"), ("P1", "P1"), ("P2", "P2"), ("P3", "P3"), ("P4", "P4"),
    ("RCServo", "RcServoDI1"))}
# Structures: id -> members (id, type, size in bits or None, English label); a type "@T_..." names an
# enumeration above.
STRUCTS = {
    "T_PositionWindow": [("V_Width", "UNSIGNED32", None, "Width", "dec"), ("V_Time", "UNSIGNED16", None, "Time", "hex")],
    # The controller's error causes, one bit each; member 9 tells how the controller reacts to them.
    "T_ErrorDetails": [(f"V_Error{n}", "UNSIGNED16", 1, label, "") for n, label in enumerate(
        ["Overcurrent", "Overvoltage", "Undervoltage", "Overtemperature", "Following error", "Hall sensor error",
         "Encoder error", "Communication error", "Supply error"])] + [
        ("V_ErrorReaction", "@T_ErrorReaction", None, "Error reaction", ""),
        ("V_Error10", "UNSIGNED16", 1, "Internal error", ""), ("V_Error11", "UNSIGNED16", 1, "Reserved", "")],
    # Member 0 the DC tacho's, 1 the encoder's, 2 the Hall sensors' polarity.
    "T_SensorPolarity": [("V_TachoPolarity", "@T_Polarity", None, "DC tacho polarity", ""),
                         ("V_EncoderPolarity", "@T_Polarity", None, "Encoder polarity", ""),
                         ("V_HallPolarity", "@T_Polarity", None, "Hall sensor polarity", "")],
    # The function of each digital pin, one member per pin.
    "T_PinFunctions": [(f"V_Pin{pin}", "@T_DigitalFunction", None, pin, "")
                       for pin in ("DI1", "DI2", "DI3", "DI4", "DI5", "DI6", "DIO7", "DIO8")],
    # The functionality of each analog input, one member per input: member 2 the PWM input, member 7 the RC
    # servo input (both on digital input 1). The monitor's pages look the members up by these ids.
    "T_AnalogInputFunctions": [(ANALOG_INPUT_MEMBERS[name], "@T_AnalogFunction", None, name, "")
                               for name in ("A1", "A2", "PWM", "P1", "P2", "P3", "P4", "RCServo")],
    # The levels of the four digital in/out lines, one bit each.
    "T_DigitalInOutStates": [(f"SDigitalInOut{n}", "@T_LineState", None, f"Digital I/O {n}", "") for n in range(1, 5)],
    # Which function of the digital inputs is active, one bit each; the rest of the word is reserved.
    "T_DigitalInputFunctionStates": [
        (f"SDigitalInputsFunctionalities_{name}", "@T_FunctionState", None, label, "")
        for name, label in (("Enable", "Enable active"), ("EnableCW", "Enable CW active"),
                            ("EnableCCW", "Enable CCW active"), ("Direction", "Direction reversed"),
                            ("Stop", "Stop active"))] + [
        ("SDigitalInputsFunctionalities_Reserved", "UNSIGNED16", 11, "Reserved", "")],
    # The controller's limitation flags, one bit each in this order, and the reserved rest of the word; the
    # monitor shows the texts of the members at positions 1, 2, 5, 6, 7 and 8 (counted from 1).
    "T_InfoRegister": [(f"SInfoRegister_{name}", "@T_InfoFlag", None, label, "") for name, label in (
        ("MotorLimitationActive", "Motor limitation"), ("AplifierLimitationActive", "Amplifier limitation"),
        ("Reserved3", "Reserved"), ("Reserved4", "Reserved"), ("CurrentLimitationActive", "Current limitation"),
        ("SpeedLimitationActive", "Speed limitation"),
        ("PWMSetValueInputLimitationActive", "PWM set value limitation"),
        ("OutputVoltageSaturated", "Output voltage saturated"))] + [
        ("SInfoRegister_Reserved", "UNSIGNED32", 24, "Reserved", "")],
    # The comparators' configuration (0x4125/4, 0x4126/4): member 0 the comparison mode, member 1 whether
    # the limits hold for both directions (speed) or signs (current).
    "T_Comparator": [("V_CompareMode", "@T_CompareMode", None, "Mode", ""),
                     ("V_CompareBoth", "UNSIGNED8", 1, "Both directions", "")],
}


def simple_type(type_name):
    """The plain type an object of `type_name` is stored as: a table type itself, an enumeration its base
    type, a structure the type of its members' storage unit (the structures here use one)."""
    name = type_name[1:] if type_name.startswith("@") else None
    if name in ENUMS:
        return ENUMS[name][0]
    if name in STRUCTS:
        return simple_type(STRUCTS[name][0][1])
    return type_name


# What some parameters carry beside the table's columns: the user levels that see them and the condition
# under which they are supported.
PARAMETER_USER_LEVELS = {
    "P_MotorResistance": ["USR_Internal"], "P_MotorInductance": ["USR_Internal"], "P_TuningCommand": ["USR_Expert", "USR_Internal"],
    "P_ErrorDetails": ["USR_Expert", "USR_Internal"],
}
PARAMETER_SUPPORT = {"P_MinimalSpeed": "CS_EncoderSensor", "P_PwmOutputValue": "CS_PwmOutput"}
# The digital output configurations with the PWM output (function 3) on one of lines 1 to 4 and the other
# lines unused: the PWM output's value is there only then.
PWM_OUTPUT_CONFIGURATIONS = [3 << (4 * line) for line in range(4)]

# What a variant of the description changes beside the table's rows (VARIANTS below); these are the
# reference description's.
SHAPE = {
    "motor_types": ["E_MotorEC", "E_MotorDC"],           # the allowed motor types
    "speed_sensors": ["E_SpeedEncoder", "E_SpeedTacho"],  # the allowed speed sensors
    "digital_pins": 6,                                   # DI1 ... DIn of the inputs and outputs
    "analog_outputs": 2,                                 # AO1 ... AOn
    "minimal_speed_sensor": "1",                         # the speed sensor(s) under which 0x4111 is supported
    "analog_functions_left_out": [],                     # analog input functionalities no input can take
    "analog_selections_in_4130": False,                  # each analog input's function a member of 0x4130
    "pwm_only_on_first_pin": False,                      # only DI1 takes the PWM and RC servo inputs
}
QUANTITIES = [
    ("Q_Current", "Current", "Current", "Strom"),
    ("Q_Velocity", "Velocity", "Velocity", "Geschwindigkeit"),
    ("Q_Acceleration", "Acceleration", "Acceleration", "Beschleunigung"),
    ("Q_Position", "Position", "Position", "Position"),
]


def labels(indent, en, de="", en_tt="", description=""):
    pad = " " * indent
    out = [f'{pad}<label lang="en">{escape(en)}</label>']
    if en_tt:
        out.append(f'{pad}<label lang="en-TT">{escape(en_tt)}</label>')
    if de:
        out.append(f'{pad}<label lang="de">{escape(de)}</label>')
    if description:
        out.append(f'{pad}<description lang="en">{escape(description)}</description>')
    return out


def unit_element(indent, unit_id):
    _, label, multiplier, offset = UNITS[unit_id]
    pad = " " * indent
    decimals = [f"{pad}  <decimalPlaces>{UNIT_DECIMALS[unit_id]}</decimalPlaces>"] if unit_id in UNIT_DECIMALS else []
    return [f"{pad}<unit uniqueID={quoteattr(unit_id)}>", *labels(indent + 2, label),
            f"{pad}  <multiplier>{multiplier}</multiplier>", *decimals, f"{pad}  <offset>{offset}</offset>",
            f"{pad}</unit>"]


def read_table():
    with open(TABLE, newline="", encoding="utf-8") as handle:
        return list(csv.DictReader(handle))


def parameter(row):
    out = [f'        <parameter uniqueID={quoteattr(row["uniqueID"])} persistent="{row["persistent"]}">',
           f'          <index>{row["index"]}</index>']
    if "-" in row["subindex"]:
        low, high = row["subindex"].split("-")
        out += [f"          <minSubIndex>{low}</minSubIndex>", f"          <maxSubIndex>{high}</maxSubIndex>"]
    else:
        out.append(f'          <subIndex>{row["subindex"]}</subIndex>')
    out += labels(10, row["label_en"], row["label_de"], row["label_en_tt"])
    if row["size"] or row["type"] == "VISIBLE_STRING":
        # A string or byte block of fixed size; a string without a size of its own in the table gets the
        # table's string size, since without one it could not hold its default.
        size = row["size"] or STRING_BYTES
        out.append(f'          <dataType><type>{row["type"]}</type><size unit="byte">{size}</size></dataType>')
    elif row["type"].startswith("@"):
        out.append(f'          <dataTypeIDRef uniqueIDRef={quoteattr(row["type"][1:])}/>')
    else:
        out.append(f'          <dataType><type>{row["type"]}</type></dataType>')
    out.append(f'          <access>{row["access"]}</access>')
    if row["uniqueID"] in PARAMETER_SUPPORT:
        out.append(f'          <conditionalSupportIDRef uniqueIDRef={quoteattr(PARAMETER_SUPPORT[row["uniqueID"]])}/>')
    out.append(f'          <defaultValue>{escape(row["default"])}</defaultValue>')
    allowed = row["allowed"]
    if allowed.startswith("#"):
        out.append(f"          <allowedValuesIDRef uniqueIDRef={quoteattr(allowed[1:])}/>")
    elif allowed:
        low, high = allowed.split("..")
        out += ["          <allowedValues>", "            <range>",
                f"              <minValue><value>{low}</value></minValue>",
                f"              <maxValue><value>{high}</value></maxValue>", "            </range>",
                "          </allowedValues>"]
    unit = row["unit"]
    if unit and UNITS[unit][0] is None:
        out += unit_element(10, unit)
    elif unit:
        out.append(f"          <unitIDRef uniqueIDRef={quoteattr(unit)}/>")
    levels = PARAMETER_USER_LEVELS.get(row["uniqueID"], [])
    if levels:
        out += ["          <userLevels>", *[f"            <userLevelIDRef uniqueIDRef={quoteattr(level)}/>" for level in levels],
                "          </userLevels>"]
    out.append("        </parameter>")
    return out


def data_type(indent, name, bits=None):
    size = f'<size unit="bit">{bits}</size>' if bits else ""
    return f'{" " * indent}<dataType><type>{name}</type>{size}</dataType>'


def conditional_support(support_id, parameter, value):
    """Supported while `parameter` equals `value`, or one of the values of a list (a case each)."""
    cases = []
    for one in value if isinstance(value, list) else [value]:
        cases += ["          <supportCase>", "            <condition>",
                  f"              <paramIDRef uniqueIDRef={quoteattr(parameter)}/>",
                  f'              <operator type="equal"><valueEntry><value>{one}</value></valueEntry></operator>',
                  "            </condition>", "          </supportCase>"]
    return [f"        <conditionalSupport uniqueID={quoteattr(support_id)}>", *cases, "        </conditionalSupport>"]


def allowed_entries(template_id, entries):
    return [f"        <allowedValues uniqueID={quoteattr(template_id)}>",
            *[f"          <enumEntryIDRef uniqueIDRef={quoteattr(entry)}/>" for entry in entries], "        </allowedValues>"]


def digital_functions():
    """The functions a digital input may take: every function the controller knows, the switches between two
    fixed set values (6) and two fixed current limits (8) included; the default configurations name the
    switch that goes with each mode of operation (8 in current control, 0x4020/2 = 1, 6 in speed control, 2
    and 3). With the shape's "pwm_only_on_first_pin", a second list gives every function but the PWM (7) and
    RC servo (9) inputs, for the pins after the first."""
    pins = [f"P_Dio{n}Function" for n in range(1, 7)]

    def configuration(configuration_id, mode, function):
        return [f"          <valueConfiguration uniqueID={quoteattr(configuration_id)}>", "            <condition>",
                '              <paramIDRef uniqueIDRef="P_OperationMode"/>',
                f'              <operator type="equal"><valueEntry><value>{mode}</value></valueEntry></operator>',
                "            </condition>",
                f"            <defaultValueConfiguration uniqueID={quoteattr('D' + configuration_id)}>",
                *[line for pin in pins for line in (
                    "              <defaultCondition>", f"                <paramIDRef uniqueIDRef={quoteattr(pin)}/>",
                    f"                <valueEntry><value>{function}</value></valueEntry>", "              </defaultCondition>")],
                "            </defaultValueConfiguration>", "          </valueConfiguration>"]

    functions = [entry[1] for entry in ENUMS["T_DigitalFunction"][2]]
    without_pwm = ['        <allowedValues uniqueID="AV_DigitalFunctionsWithoutPwm">',
                   *[f"          <valueEntry><value>{value}</value></valueEntry>" for value in functions
                     if value not in (7, 9)], "        </allowedValues>"] if SHAPE["pwm_only_on_first_pin"] else []
    # What DI1 to DI4 may put out when they work as outputs: 1 and 3 follow a state with their polarity, 2
    # is the speed comparator and 4 the current comparator.
    outputs = ['        <allowedValues uniqueID="AV_DigitalOutputFunctions">',
               *[f"          <valueEntry><value>{value}</value></valueEntry>" for value in range(5)],
               "        </allowedValues>"]
    return [*outputs, '        <allowedValues uniqueID="AV_DigitalFunctions">',
            *[f"          <valueEntry><value>{value}</value></valueEntry>" for value in functions],
            '          <valueConfigurationSetIDRef uniqueIDRef="VCS_DigitalFunctions"/>', "        </allowedValues>",
            *without_pwm,
            '        <valueConfigurationSet uniqueID="VCS_DigitalFunctions">',
            *configuration("VC_CurrentControl", 1, 8), *configuration("VC_ClosedSpeed", 2, 6),
            *configuration("VC_OpenSpeed", 3, 6), "        </valueConfigurationSet>"]


def application_process(rows):
    enums, structs = dict(ENUMS), dict(STRUCTS)
    out = ["    <ApplicationProcess>", "      <dataTypeList>",
           '        <array uniqueID="T_SerialBytes">',
           "          <subrange><lowerLimit>0</lowerLimit><upperLimit>7</upperLimit></subrange>",
           "          <dataType><type>UNSIGNED8</type></dataType>", "        </array>",
           ]
    for type_id, (base, bits, entries) in enums.items():
        out += [f"        <enum uniqueID={quoteattr(type_id)}>", data_type(10, base, bits)]
        for entry_id, value, en, de in entries:
            if analog_function_left_out(entry_id):
                continue
            out += [f"          <enumEntry uniqueID={quoteattr(entry_id)}>", f"            <value>{value}</value>",
                    *labels(12, en, de), "          </enumEntry>"]
        out.append("        </enum>")
    for type_id, members in structs.items():
        out.append(f"        <struct uniqueID={quoteattr(type_id)}>")
        for member, type_name, bits, en, display in members:
            out.append(f"          <varDeclaration uniqueID={quoteattr(member)}>")
            if type_name.startswith("@"):
                out.append(f"            <dataTypeIDRef uniqueIDRef={quoteattr(type_name[1:])}/>")
            else:
                out.append(data_type(12, type_name, bits))
            out += labels(12, en)
            if display:
                out.append(f"            <displayFormat>{display}</displayFormat>")
            out.append("          </varDeclaration>")
        out.append("        </struct>")
    out += ["      </dataTypeList>", "      <unitsList>",
            '        <units uniqueID="US_Axis" kindOfAccess="Axis">']
    for quantity, kind, en, de in QUANTITIES:
        out += [f"          <unitPhysicalQuantity uniqueID={quoteattr(quantity)} type={quoteattr(kind)}>",
                *labels(12, en, de)]
        for unit_id, (owner, _, _, _) in UNITS.items():
            if owner == quantity:
                out += unit_element(12, unit_id)
        out.append("          </unitPhysicalQuantity>")
    out += ["        </units>", "      </unitsList>", "      <templateList>",
            '        <allowedValues uniqueID="AV_MotorCurrent">', "          <range>",
            "            <minValue><value>0</value></minValue>",
            "            <maxValue><value>5000</value></maxValue>", "          </range>",
            '          <conditionalSupportIDRef uniqueIDRef="CS_PositionMode"/>', "        </allowedValues>",
            '        <allowedValues uniqueID="AV_OperationModes">',
            '          <enumEntryIDRef uniqueIDRef="E_ProfilePosition"/>',
            '          <enumEntryIDRef uniqueIDRef="E_ProfileVelocity"/>',
            '          <valueConfigurationSetIDRef uniqueIDRef="VCS_Limits"/>', "        </allowedValues>",
            '        <valueConfigurationSet uniqueID="VCS_Limits">',
            '          <valueConfiguration uniqueID="VC_PositionMode">', "            <condition>",
            '              <paramIDRef uniqueIDRef="P_ModesOfOperation"/>',
            '              <operator type="equal"><enumEntryIDRef uniqueIDRef="E_ProfilePosition"/></operator>',
            "            </condition>",
            '            <defaultValueConfiguration uniqueID="DVC_PositionMode">', "              <defaultCondition>",
            '                <paramIDRef uniqueIDRef="P_ProfileVelocity"/>',
            "                <valueEntry><value>1000</value></valueEntry>", "              </defaultCondition>",
            "            </defaultValueConfiguration>", "          </valueConfiguration>",
            "        </valueConfigurationSet>",
            '        <conditionalSupport uniqueID="CS_PositionMode">', "          <supportCase>",
            "            <condition>", '              <paramIDRef uniqueIDRef="P_ModesOfOperation"/>',
            '              <operator type="equal"><valueEntry><value>1</value></valueEntry></operator>',
            "            </condition>", "          </supportCase>", "        </conditionalSupport>",
            *conditional_support("CS_EncoderSensor", "P_SpeedSensor", SHAPE["minimal_speed_sensor"]),
            *conditional_support("CS_PwmOutput", "P_DigitalOutputConfiguration", PWM_OUTPUT_CONFIGURATIONS),
            *allowed_entries("AV_SpeedSensors", SHAPE["speed_sensors"]),
            *allowed_entries("AV_RotorPosition", ["E_RotorHall", "E_RotorSensorless"]),
            *allowed_entries("AV_MotorTypes", SHAPE["motor_types"]),
            *allowed_entries("AV_ControlModes", ["E_ModeCurrent", "E_ModeClosedSpeed", "E_ModeOpenSpeed"]),
            *allowed_entries("AV_AnalogInputFunctions", [entry[0] for entry in ENUMS["T_AiFunction"][2]
                                                         if not analog_function_left_out(entry[0])]),
            *allowed_entries("AV_AnalogOutputFunctions", [entry[0] for entry in ENUMS["T_AoFunction"][2]]),
            *digital_functions(),
            '        <flags uniqueID="F_ReadOnlyInOperation">',
            '          <Access ReadRestrictions="PreOP" WriteRestrictions="PreOP_SafeOP">rw</Access>',
            "          <Backup>1</Backup>", "          <Setting>0</Setting>", "        </flags>",
            "      </templateList>", "      <parameterList>"]
    for row in rows:
        out += parameter(row)
    out += ["      </parameterList>", "      <parameterGroupList>",
            '        <parameterGroup uniqueID="G_Motion" kindOfAccess="Axis" order="Fixed">',
            *labels(10, "Motion", "Bewegung", "Motion profile"),
            '          <paramIDRef uniqueIDRef="P_ModesOfOperation"/>',
            '          <paramIDRef uniqueIDRef="P_ProfileVelocity"/>',
            '          <parameterRange uniqueID="R_PositionWindow" startIndex="0x4150" startSubIndex="1"'
            ' lastIndex="0x4150"/>', "        </parameterGroup>",
            '        <parameterGroup uniqueID="G_Identity" kindOfAccess="Controller">',
            *labels(10, "Identity", "Identitaet"),
            '          <parameterRange uniqueID="R_Versions" startIndex="0x5000" lastIndex="0x5002"/>',
            "        </parameterGroup>",
            # The motor and its sensors, with the structured sensor polarity.
            '        <parameterGroup uniqueID="G_Motor" kindOfAccess="Axis">', *labels(10, "Motor", "Motor"),
            '          <paramIDRef uniqueIDRef="P_MotorType"/>',
            '          <parameterRange uniqueID="R_MotorData" startIndex="0x4001" lastIndex="0x4001"/>',
            '          <paramIDRef uniqueIDRef="P_SensorPolarity"/>', "        </parameterGroup>",
            # A group of a former firmware: none of its parameters is in this one.
            '        <parameterGroup uniqueID="G_Legacy" kindOfAccess="Controller">', *labels(10, "Legacy", "Altbestand"),
            '          <paramIDRef uniqueIDRef="P_LegacyGain"/>', '          <paramIDRef uniqueIDRef="P_LegacyFilter"/>',
            "        </parameterGroup>", "      </parameterGroupList>", "    </ApplicationProcess>"]
    return out


def body(rows):
    out = ["  <ProfileBody>", "    <DeviceIdentity>", "      <vendorName>Korvel</vendorName>",
           "      <productFamily>Vantra</productFamily>", "      <productName>Vantra</productName>",
           "      <productPicture>Vantra.png</productPicture>"]
    out += [f'      <version versionType="{kind}">{value}</version>' for kind, value in VERSIONS]
    out += ["    </DeviceIdentity>", "    <DeviceManager>"]
    out += device_manager_sections()
    out.append("      <userLevelList>")
    for level_id, en, role, password in USER_LEVELS:
        out += [f"        <userLevel uniqueID={quoteattr(level_id)}>", *labels(10, en),
                f"          <role>{role}</role>"]
        if password:
            digest = hashlib.sha256(password.encode("cp1252")).hexdigest()
            out.append(f"          <password>{digest}</password>")
        out.append("        </userLevel>")
    out += ["      </userLevelList>", "    </DeviceManager>", "    <DeviceHardware>"]
    out += device_hardware_sections()
    out.append("    </DeviceHardware>")
    out += application_process(rows)
    out.append("  </ProfileBody>")
    return out


USER_LEVELS = [("USR_Standard", "Standard", "operator", None), ("USR_Expert", "Expert", "engineer", "expert-test"),
               ("USR_Internal", "Internal", "developer", "internal-test")]


def ref(indent, element, parameter):
    return f'{" " * indent}<{element}><paramIDRef uniqueIDRef={quoteattr(parameter)}/></{element}>'


def device_manager_sections():
    out = ["      <ethercatSlaveInformation>", "        <esiDevice>",
           '          <Type ProductCode="#x00564E54" RevisionNo="#x00010002"/>',
           "          <Fmmu>Outputs</Fmmu>", "          <Fmmu>Inputs</Fmmu>", "          <Fmmu>MBoxState</Fmmu>",
           '          <Sm StartAddress="#x1000" DefaultSize="128" ControlByte="#x26" Enable="1">MBoxOut</Sm>',
           '          <Sm StartAddress="#x1080" DefaultSize="128" ControlByte="#x22" Enable="1">MBoxIn</Sm>',
           '          <Sm StartAddress="#x1100" DefaultSize="20" ControlByte="#x64" Enable="1">Outputs</Sm>',
           '          <Sm StartAddress="#x1400" DefaultSize="20" ControlByte="#x20" Enable="1">Inputs</Sm>',
           "        </esiDevice>", "      </ethercatSlaveInformation>", "      <deviceDiagnosis>"]
    for kind, entries in [("diagnostic", ["E_ProfilePosition"]), ("tuning", ["E_ProfileVelocity", "E_ProfileTorque"])]:
        out += ["        <deviceErrorSolution>", f'          <wizard type="{kind}"/>']
        out += [f"          <enumEntryIDRef uniqueIDRef={quoteattr(entry)}/>" for entry in entries]
        out.append("        </deviceErrorSolution>")
    out += ['        <deviceDiagnosisHistory uniqueID="DH_Main">', ref(10, "paramMaximumMessages", "P_DiagMaxMessages"),
            ref(10, "paramNewestMessage", "P_DiagNewestMessage"), ref(10, "paramLastMessage", "P_DiagLastMessage"),
            ref(10, "paramFirstMessageBuffer", "P_DiagFirstBuffer"), "        </deviceDiagnosisHistory>",
            "      </deviceDiagnosis>", "      <deviceErrors>", "        <deviceErrorBitfield>",
            ref(10, "errorRegister", "P_ErrorWord"), ref(10, "warningMask", "P_WarningMask")]
    for bit, en, de, wizards in [(0, "Overcurrent", "Ueberstrom", ["diagnostic"]), (1, "Overvoltage", "Ueberspannung", []),
                                 (2, "Following error", "Schleppfehler", ["tuning", "diagnostic"])]:
        out += [f'          <deviceError bit="{bit}">', *labels(12, en, de)]
        out += [f'            <wizard type="{kind}"/>' for kind in wizards]
        out.append("          </deviceError>")
    out += ["        </deviceErrorBitfield>", "      </deviceErrors>", "      <communicationErrors>"]
    for error_id, code, en in [("CE_Timeout", "0x10", "No answer"), ("CE_Checksum", "0x11", "Checksum error")]:
        out += [f"        <communicationError uniqueID={quoteattr(error_id)}>", *labels(10, en),
                f"          <errorCode>{code}</errorCode>", "        </communicationError>"]
    out += ["      </communicationErrors>", "      <inputsOutputsList>", '        <inputsOutputs>']
    # DI1 to DI4 can also be outputs; DI5 and DI6 are inputs only.
    for n in range(1, SHAPE["digital_pins"] + 1):
        output_side = ["              <outputDirection>", *labels(16, "Output"), "                <value>2</value>",
                       ref(16, "functionalitySelection", f"P_Dio{n}OutputFunction"), "              </outputDirection>"]
        out += [f'          <digitalInputOutput uniqueID="DIO_{n}" id="DI{n}">', *labels(12, f"DI{n}"),
                ref(12, "mask", f"P_Dio{n}Mask"), ref(12, "polarity", f"P_Dio{n}Polarity"),
                '            <direction>', f'              <paramIDRef uniqueIDRef="P_Dio{n}Direction"/>',
                "              <inputDirection>", *labels(16, "Input"), "                <value>1</value>",
                ref(16, "functionalitySelection", f"P_Dio{n}Function"), "              </inputDirection>",
                *(output_side if n <= 4 else []), '            </direction>', "          </digitalInputOutput>"]
    out += ['          <digitalOutput uniqueID="DO_1" id="DO1">', *labels(12, "DO1"),
            ref(12, "functionalitySelection", "P_DoFunction"), ref(12, "functionalityState", "P_DoFunctionState"),
            ref(12, "polarity", "P_Do1Polarity"), ref(12, "state", "P_DigitalOutputStates"),
            "          </digitalOutput>"]
    # A1 and A2 take a voltage; P1 to P4 read the potentiometers of the hardware section.
    for n, (name, potentiometer) in enumerate([("A1", None), ("A2", None), ("P1", "POT_1"), ("P2", "POT_2"),
                                               ("P3", "POT_3"), ("P4", "POT_4")], start=1):
        out += [f'          <analogInput uniqueID="AI_{n}" id="{name}">', *labels(12, name)]
        if potentiometer:
            out.append(f'            <potentiometerIDRef uniqueIDRef="{potentiometer}"/>')
        if SHAPE["analog_selections_in_4130"]:
            out += ["            <functionalitySelection>",
                    '              <paramIDRef uniqueIDRef="P_AnalogInputConfiguration"/>',
                    f'              <varDeclarationIDRef uniqueIDRef="{ANALOG_INPUT_MEMBERS[name]}"/>',
                    "            </functionalitySelection>"]
        else:
            out.append(ref(12, "functionalitySelection", "P_AiFunction"))
        out += [ref(12, "state", "P_AiValue"), "          </analogInput>"]
    for n in range(1, SHAPE["analog_outputs"] + 1):
        out += [f'          <analogOutput uniqueID="AO_{n}" id="AO{n}">', *labels(12, f"AO{n}"),
                ref(12, "functionalitySelection", "P_AoFunction"), ref(12, "state", "P_AoValue"), "          </analogOutput>"]
    out += ["        </inputsOutputs>", "      </inputsOutputsList>"]
    out += data_recorder()
    return out


def data_recorder():
    def condition_value(element, parameter, default):
        return [f"            <{element}>", f'              <paramIDRef uniqueIDRef="{parameter}"/>',
                f"              <defaultValue>{default}</defaultValue>", f"            </{element}>"]

    def modes(variable):
        return ["            <triggerModeSelection>", '              <triggerMode uniqueID="TM_Rising">',
                *labels(16, "Rising edge"), '                <triggerConditionIDRef uniqueIDRef="TC_Edge">',
                f"                  <triggerConditionParamValue><{variable}/></triggerConditionParamValue>",
                '                  <triggerConditionModeValue><enumEntryIDRef uniqueIDRef="E_TrigRising"/>'
                "</triggerConditionModeValue>",
                '                  <triggerConditionHighValue><triggerAttributeIDRef uniqueIDRef="TA_Level"/>'
                "</triggerConditionHighValue>",
                '                  <triggerConditionLowValue><triggerAttributeIDRef uniqueIDRef="TA_Band"/>'
                "</triggerConditionLowValue>", "                </triggerConditionIDRef>", "              </triggerMode>",
                "            </triggerModeSelection>"]

    out = ["      <dataRecorderList>", "        <dataRecorder>", "          <recorderTemplateList>",
           '            <channelSelection uniqueID="CS_All">', '              <channelIDRef uniqueIDRef="RC_1"/>',
           '              <channelIDRef uniqueIDRef="RC_2"/>', "            </channelSelection>",
           '            <parameterSelection uniqueID="PS_Motion">', '              <paramIDRef uniqueIDRef="P_ProfileVelocity"/>',
           '              <paramIDRef uniqueIDRef="P_MaxCurrent"/>', "            </parameterSelection>",
           '            <parameterSelection uniqueID="PS_Expert">', '              <paramIDRef uniqueIDRef="P_Statusword"/>',
           '              <userLevels><userLevelIDRef uniqueIDRef="USR_Internal"/></userLevels>',
           "            </parameterSelection>", '            <triggerAttribute type="edit" uniqueID="TA_Level">',
           *labels(14, "Level", "Schwelle"), "            </triggerAttribute>",
           '            <triggerAttribute type="edit" uniqueID="TA_Band">', *labels(14, "Band", "Band"),
           "            </triggerAttribute>",
           '            <triggerCondition uniqueID="TC_Edge">', ref(14, "triggerConditionParam", "P_TrigVariable"),
           ref(14, "triggerConditionMode", "P_TrigMode"), *condition_value("triggerConditionHigh", "P_TrigHigh", "0"),
           *condition_value("triggerConditionLow", "P_TrigLow", "0"),
           *condition_value("triggerConditionMask", "P_TrigMask", "0xFFFFFFFF"), "            </triggerCondition>",
           "          </recorderTemplateList>", "          <buffer>"]
    for element, parameter in [("paramBuffer", "P_RecBuffer"), ("paramSamplingPeriod", "P_RecSamplingPeriod"),
                               ("paramPrecedingSamplesRatio", "P_RecPrecedingRatio"),
                               ("paramMaxNbOfSamples", "P_RecMaxSamples"),
                               ("paramNbOfRecordedSamples", "P_RecRecordedSamples"),
                               ("paramStartOffset", "P_RecStartOffset")]:
        out.append(ref(12, element, parameter))
    out += ["          </buffer>", "          <channels>"]
    for n in (1, 2):
        out += [f'            <channel uniqueID="RC_{n}">', *labels(14, f"Channel {n}", f"Kanal {n}"),
                f'              <paramIDRef uniqueIDRef="P_RecChannel{n}Selector"/>',
                '              <parameterSelectionIDRef uniqueIDRef="PS_Motion"/>',
                '              <parameterSelectionIDRef uniqueIDRef="PS_Expert"/>', "            </channel>"]
    out += ["          </channels>", "          <triggerGroupSelection>", '            <triggerGroup uniqueID="TG_Main">',
            *labels(14, "Trigger", "Trigger"), "              <triggerSelection>",
            '                <channelSelectionIDRef uniqueIDRef="CS_All">', *["    " + line for line in modes("selectedChannel")],
            "                </channelSelectionIDRef>",
            '                <parameterSelectionIDRef uniqueIDRef="PS_Motion">',
            *["    " + line for line in modes("selectedParameter")], "                </parameterSelectionIDRef>",
            '                <trigger uniqueID="T_Immediate">', *labels(18, "Immediately", "Sofort"),
            *["    " + line for line in modes("selectedParameter")],
            '                  <conditionalSupportIDRef uniqueIDRef="CS_PositionMode"/>', "                </trigger>",
            # A trigger without modes: its own condition, a falling edge of the selected parameter.
            '                <trigger uniqueID="T_Falling">', *labels(18, "Falling below", "Unterschreitung"),
            '                  <triggerConditionIDRef uniqueIDRef="TC_Edge">',
            "                    <triggerConditionParamValue><selectedParameter/></triggerConditionParamValue>",
            '                    <triggerConditionModeValue><enumEntryIDRef uniqueIDRef="E_TrigFalling"/>'
            "</triggerConditionModeValue>",
            '                    <triggerConditionHighValue><triggerAttributeIDRef uniqueIDRef="TA_Level"/>'
            "</triggerConditionHighValue>", "                  </triggerConditionIDRef>", "                </trigger>",
            "              </triggerSelection>", "            </triggerGroup>", "          </triggerGroupSelection>",
            "          <configurationList>", '            <configuration uniqueID="RCFG_Fast">',
            *labels(14, "Fast sampling"), "              <configurationValue>",
            '                <paramIDRef uniqueIDRef="P_RecSamplingPeriod"/>',
            "                <valueEntry><value>1</value></valueEntry>", "              </configurationValue>",
            "            </configuration>", "          </configurationList>", "        </dataRecorder>",
            "      </dataRecorderList>"]
    return out


def device_hardware_sections():
    out = ["      <potentiometers>", *[f'        <potentiometer uniqueID="POT_{n}" id="Pot{n}"/>' for n in range(1, 5)],
           "      </potentiometers>", "      <connectorsList>"]
    for group_id, kind, connector_id, name, kind_text, parameter in [
            ("CG_Controller", "Controller", "CON_X1", "X1", "General", "P_X1Function"),
            ("CG_Axis", "Axis", "CON_X2", "X2", "Sensor", "P_X2Function")]:
        out += [f'        <connectors uniqueID="{group_id}" kindOfAccess="{kind}">',
                f'          <connector uniqueID="{connector_id}" id="{name}" type="{kind_text}" index="1">',
                *labels(12, name), ref(12, "functionalitySelection", parameter), "          </connector>",
                "        </connectors>"]
    out.append("      </connectorsList>")
    return out


def security_code(text):
    start = text.find("<ProfileBody")
    end = text.find("</ProfileBody>")
    piece = text[start:end + len("</ProfileBody>")] if start >= 0 and end >= 0 else ""
    return hashlib.sha256(piece.encode("utf-16-le")).hexdigest()


def check_versions(rows):
    """The identity's version words are the defaults of 0x5002/1-4, in that order."""
    words = {int(row["subindex"]): row["default"] for row in rows
             if row["index"].lower() == "0x5002" and "-" not in row["subindex"]}
    for sub, (kind, value) in enumerate(VERSIONS, start=1):
        if int(words.get(sub, "-1"), 0) != int(value, 0):
            raise SystemExit(f"objects.csv: 0x5002/{sub} must default to the {kind} version word {value}")


def sub_indices(row):
    low, _, high = row["subindex"].partition("-")
    return range(int(low), int(high or low) + 1)


def check_objects(rows):
    """Every object once; a sub-index 0 beside further sub-indices of its index only as the record's head."""
    seen = {}
    for row in rows:
        if row["type"] == "DOMAIN" and not row["size"]:
            raise SystemExit(f'objects.csv: {row["uniqueID"]} is a DOMAIN without its size')
        for sub in sub_indices(row):
            key = (int(row["index"], 16), sub)
            if key in seen:
                raise SystemExit(f'objects.csv: {row["uniqueID"]} and {seen[key]} are both {row["index"]}/{sub}')
            seen[key] = row["uniqueID"]
    for row in rows:
        if "-" in row["subindex"] or int(row["subindex"]) != 0:
            continue
        members = [key for key in seen if key[0] == int(row["index"], 16) and key[1] != 0]
        head = (row["type"] == "UNSIGNED8" and row["access"] == "ro" and row["persistent"] == "false"
                and row["default"] == str(len(members)))
        if members and not head:
            raise SystemExit(f'objects.csv: {row["uniqueID"]} ({row["index"]}/0) shares its index with sub-indices '
                             f'{sorted(key[1] for key in members)}: the description reader would drop it')


def document(rows):
    check_objects(rows)
    check_versions(rows)
    head = ['<?xml version="1.0" encoding="utf-8"?>', "<ProfileContainer>", "<Profile>", "  <ProfileHeader>",
            "    <ProfileIdentification>Vantra device profile</ProfileIdentification>",
            "    <ProfileRevision>1</ProfileRevision>", "    <ProfileName>Vantra</ProfileName>",
            "    <ProfileSource>Korvel</ProfileSource>", "    <ProfileClassID>Device</ProfileClassID>",
            "    <SecurityCode>@CODE@</SecurityCode>", "  </ProfileHeader>"]
    text = "\n".join(head + body(rows) + ["</Profile>", "</ProfileContainer>", ""])
    return text.replace("@CODE@", security_code(text))


def scaled(rows, scale):
    """The table followed by scale - 1 copies with unique indexes and ids (objects stay objects)."""
    indexes = list(dict.fromkeys(row["index"].lower() for row in rows))
    if 0x8000 + (scale - 1) * len(indexes) > 0x10000:
        raise SystemExit(f"--scale {scale}: not enough free indexes for {len(indexes)} objects per copy")
    out = list(rows)
    for copy in range(1, scale):
        base = 0x8000 + (copy - 1) * len(indexes)
        for row in rows:
            moved = dict(row)
            moved["index"] = f"0x{base + indexes.index(row['index'].lower()):04X}"
            moved["uniqueID"] = f"{row['uniqueID']}_x{copy}"
            out.append(moved)
    return out


def without(*indexes, ids=()):
    return lambda rows: [row for row in rows if row["index"] not in indexes and row["uniqueID"] not in ids]


def with_default(unique_id, value):
    return lambda rows: [dict(row, default=value) if row["uniqueID"] == unique_id else row for row in rows]


def with_unit(unique_id, unit):
    return lambda rows: [dict(row, unit=unit) if row["uniqueID"] == unique_id else row for row in rows]


def with_row(unique_id, **changes):
    return lambda rows: [dict(row, **changes) if row["uniqueID"] == unique_id else row for row in rows]


def point_entries(rows):
    return [row["uniqueID"] for row in rows if "Point" in row["uniqueID"]]


# The variants of the reference description that tests of single cases load: name -> (changes of SHAPE,
# changes of the table's rows).
VARIANTS = {
    "single-motor-type": ({"motor_types": ["E_MotorEC"]}, []),
    "dc-motor": ({}, [with_default("P_MotorType", "1")]),
    "no-analog-outputs": ({"analog_outputs": 0}, [without("0x4132", "0x4133", "0x4134")]),
    "one-analog-output": ({"analog_outputs": 1}, [without("0x4134")]),
    "one-candidate-pin": ({"digital_pins": 1}, []),
    "speed-sensor-one-value": ({"speed_sensors": ["E_SpeedEncoder"]}, []),
    "speed-sensor-4": ({}, [with_default("P_SpeedSensor", "4")]),
    "speed-sensor-4-without-error-details": ({}, [with_default("P_SpeedSensor", "4"), without(ids=["P_ErrorDetails"])]),
    # No speed sensor has the value its support asks for.
    "minimal-speed-unsupported": ({"minimal_speed_sensor": "255"}, []),
    "no-tacho-input": ({"analog_functions_left_out": ["E_AfTacho"]}, []),
    "analog-inputs-in-4130": ({"analog_selections_in_4130": True}, []),
    # A sensorless speed sensor to choose beside the encoder (no analog input takes a DC tacho), and a minimal
    # speed under either.
    "minimal-speed-sensorless": ({"speed_sensors": ["E_SpeedEncoder", "E_SpeedTacho", "E_SpeedSensorless"],
                                  "minimal_speed_sensor": ["1", "4"], "analog_functions_left_out": ["E_AfTacho"]}, []),
    "scaling-without-points": ({}, [lambda rows: without(ids=point_entries(rows))(rows)]),
    "offset-without-decimals": ({}, [with_unit("P_SetValueOffsetOffset", "U_Rpm")]),
    # Only DI1 can take the PWM and RC servo inputs.
    "pwm-on-first-pin": ({"pwm_only_on_first_pin": True},
                         [with_row(f"P_Dio{n}Function", allowed="#AV_DigitalFunctionsWithoutPwm") for n in range(2, 7)]),
}


def variant_document(name):
    shape, changes = VARIANTS[name]
    saved = dict(SHAPE)
    SHAPE.update(shape)
    try:
        rows = read_table()
        for change in changes:
            rows = change(rows)
        return document(rows)
    finally:
        SHAPE.clear()
        SHAPE.update(saved)


def write_or_check(path, text, check):
    if check:
        with open(path, encoding="utf-8", newline="") as handle:
            if handle.read() != text:
                print(f"{path} is stale: run {__file__} again without --check", file=sys.stderr)
                return 1
        return 0
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as handle:
        handle.write(text)
    os.replace(temporary, path)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--output")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--variants", metavar="FOLDER")
    args = parser.parse_args()
    if args.output is None and args.variants is None:
        parser.error("give --output, --variants or both")
    result = 0
    if args.output is not None:
        result |= write_or_check(args.output, document(scaled(read_table(), args.scale)), args.check)
    if args.variants is not None:
        for name in VARIANTS:
            result |= write_or_check(os.path.join(args.variants, name + ".xdd"), variant_document(name), args.check)
    return result


if __name__ == "__main__":
    sys.exit(main())
