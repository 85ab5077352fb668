#!/usr/bin/env python3
"""Writes the reference device description of the Vantra controller from its object table.

The parameter list comes from objects.csv (one row per object); the data types, units, templates, groups
and the device sections around it are the fixed text below. The profile header's security code is the
SHA-256 digest of the UTF-16LE text from "<ProfileBody" to the first "</ProfileBody>", computed here with
the standard library so that it stands apart from the product's own digest code.

Usage: generate_description.py [--check] [--output FILE]
  --check   compares the file with what would be written and exits with 1 when it is stale.
"""
import argparse
import csv
import hashlib
import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "objects.csv")
OUTPUT = os.path.join(HERE, "DeviceDescription.xdd")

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
    return [f"{pad}<unit uniqueID={quoteattr(unit_id)}>", *labels(indent + 2, label),
            f"{pad}  <multiplier>{multiplier}</multiplier>", f"{pad}  <offset>{offset}</offset>", f"{pad}</unit>"]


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
    if row["type"].startswith("@"):
        out.append(f'          <dataTypeIDRef uniqueIDRef={quoteattr(row["type"][1:])}/>')
    else:
        out.append(f'          <dataType><type>{row["type"]}</type></dataType>')
    out.append(f'          <access>{row["access"]}</access>')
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
    out.append("        </parameter>")
    return out


def application_process(rows):
    out = ["    <ApplicationProcess>", "      <dataTypeList>",
           '        <array uniqueID="T_SerialBytes">',
           "          <subrange><lowerLimit>0</lowerLimit><upperLimit>7</upperLimit></subrange>",
           "          <dataType><type>UNSIGNED8</type></dataType>", "        </array>",
           '        <enum uniqueID="T_OperationMode">', "          <dataType><type>INTEGER8</type></dataType>"]
    for entry_id, value, en, de in [("E_ProfilePosition", "1", "Profile position", "Profilposition"),
                                    ("E_ProfileVelocity", "3", "Profile velocity", "Profilgeschwindigkeit"),
                                    ("E_ProfileTorque", "4", "Profile torque", "Profildrehmoment")]:
        out += [f"          <enumEntry uniqueID={quoteattr(entry_id)}>", f"            <value>{value}</value>",
                *labels(12, en, de), "          </enumEntry>"]
    out += ["        </enum>", '        <struct uniqueID="T_PositionWindow">']
    for member, type_name, en, display in [("V_Width", "UNSIGNED32", "Width", "dec"),
                                           ("V_Time", "UNSIGNED16", "Time", "hex")]:
        out += [f"          <varDeclaration uniqueID={quoteattr(member)}>",
                f"            <dataType><type>{type_name}</type></dataType>", *labels(12, en),
                f"            <displayFormat>{display}</displayFormat>", "          </varDeclaration>"]
    out += ["        </struct>", "      </dataTypeList>", "      <unitsList>",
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
            '          <parameterRange uniqueID="R_PositionWindow" startIndex="0x4122" startSubIndex="1"'
            ' lastIndex="0x4122"/>', "        </parameterGroup>",
            '        <parameterGroup uniqueID="G_Identity" kindOfAccess="Controller">',
            *labels(10, "Identity", "Identitaet"),
            '          <parameterRange uniqueID="R_Versions" startIndex="0x5000" lastIndex="0x5002"/>',
            "        </parameterGroup>", "      </parameterGroupList>", "    </ApplicationProcess>"]
    return out


def body(rows):
    out = ["  <ProfileBody>", "    <DeviceIdentity>", "      <vendorName>Korvel</vendorName>",
           "      <productFamily>Vantra</productFamily>", "      <productName>Vantra</productName>",
           "      <productPicture>Vantra.png</productPicture>"]
    out += [f'      <version versionType="{kind}">{value}</version>' for kind, value in VERSIONS]
    out += ["    </DeviceIdentity>", "    <DeviceManager>", "      <userLevelList>"]
    for level_id, en, role in [("UL_Operator", "Operator", "Operator"), ("UL_Service", "Service", "Service")]:
        out += [f"        <userLevel uniqueID={quoteattr(level_id)}>", *labels(10, en),
                f"          <role>{role}</role>", "        </userLevel>"]
    out += ["      </userLevelList>", "    </DeviceManager>", "    <DeviceHardware>", "    </DeviceHardware>"]
    out += application_process(rows)
    out.append("  </ProfileBody>")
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


def document(rows):
    check_versions(rows)
    head = ['<?xml version="1.0" encoding="utf-8"?>', "<ProfileContainer>", "<Profile>", "  <ProfileHeader>",
            "    <ProfileIdentification>Vantra device profile</ProfileIdentification>",
            "    <ProfileRevision>1</ProfileRevision>", "    <ProfileName>Vantra</ProfileName>",
            "    <ProfileSource>Korvel</ProfileSource>", "    <ProfileClassID>Device</ProfileClassID>",
            "    <SecurityCode>@CODE@</SecurityCode>", "  </ProfileHeader>"]
    text = "\n".join(head + body(rows) + ["</Profile>", "</ProfileContainer>", ""])
    return text.replace("@CODE@", security_code(text))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--output", default=OUTPUT)
    args = parser.parse_args()
    text = document(read_table())
    if args.check:
        with open(args.output, encoding="utf-8", newline="") as handle:
            if handle.read() != text:
                print(f"{args.output} is stale: run {os.path.basename(__file__)}", file=sys.stderr)
                return 1
        return 0
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="") as handle:
        handle.write(text)
    os.replace(temporary, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
