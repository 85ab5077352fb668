#!/usr/bin/env python3
"""Writes the CANopen files of the Vantra controller's objects: a DCF template (Vantra.dcf) and an XDC
description (Vantra.xdc), so that the generic CANopen exports and imports can run against the simulator.

The objects are those of the one object table (simulator/app/data/objects.csv), which the reference description and the shipped
simulation file are written from too: an index with a single sub-index 0 is a variable, any other index a
record of its sub-indices (a range of sub-indices written out one by one). Types and access map to their
CANopen forms; an object without access ("noAccess") has no CANopen form and is left out. The values are the
table's defaults: a template carries no current values.

Usage: generate_canopen_files.py [--check]
  --check   compares the files with what would be written and exits with 1 when either is stale.
"""
import argparse
import os
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
# The object table and its description generator live with the simulator's shipped data.
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "..", "..", "simulator", "app", "data")))
import generate_description as reference  # noqa: E402

DCF = os.path.join(HERE, "Vantra.dcf")
XDC = os.path.join(HERE, "Vantra.xdc")

# CANopen data type codes of the table's types (an enumeration is its base type, a structure the type of its
# storage unit: reference.simple_type).
TYPE_CODES = {"BOOLEAN": 0x01, "INTEGER8": 0x02, "INTEGER16": 0x03, "INTEGER32": 0x04, "UNSIGNED8": 0x05,
              "UNSIGNED16": 0x06, "UNSIGNED32": 0x07, "REAL32": 0x08, "VISIBLE_STRING": 0x09, "DOMAIN": 0x0F,
              "INTEGER64": 0x15, "UNSIGNED64": 0x1B}
ACCESS = {"rw": "rw", "ro": "ro", "wo": "wo", "const": "const"}
VERSIONS = dict(reference.VERSIONS)
PRODUCT = (int(VERSIONS["SW"], 16) << 16) | int(VERSIONS["APPNB"], 16)
REVISION = (int(VERSIONS["HW"], 16) << 16) | int(VERSIONS["APPVER"], 16)


def objects():
    """(index, name, [(subindex, row)]) in table order of the first row of each index."""
    grouped = {}
    for row in reference.read_table():
        if row["access"] not in ACCESS:
            continue
        index = int(row["index"], 16)
        low, _, high = row["subindex"].partition("-")
        subs = range(int(low), int(high or low) + 1)
        entry = grouped.setdefault(index, [])
        for sub in subs:
            label = row["label_en"] if len(subs) == 1 else f'{row["label_en"]} {sub - int(low) + 1}'
            entry.append((sub, dict(row, label_en=label)))
    out = []
    for index, subs in grouped.items():
        subs.sort()
        if len(subs) == 1 and subs[0][0] == 0:
            out.append((index, subs[0][1]["label_en"], None, subs))
        else:
            head = subs[0][1]["label_en"] if subs[0][0] == 0 else f"Object {index:04X}"
            out.append((index, head, 9, subs))
    return out


def dcf_entry(row, sub_name=None):
    keys = [("ParameterName", sub_name or row["label_en"]), ("ObjectType", "0x7"),
            ("DataType", f'0x{TYPE_CODES[reference.simple_type(row["type"])]:04X}'), ("AccessType", ACCESS[row["access"]])]
    if row["default"]:
        keys.append(("DefaultValue", row["default"]))
    keys.append(("PDOMapping", "0"))
    return keys


def dcf_text():
    out = ["; The CANopen device configuration of the Vantra controller's objects (written by",
           "; generate_canopen_files.py from objects.csv: do not edit)", ""]

    def section(name, keys):
        out.append(f"[{name}]")
        out.extend(f"{key}={value}" for key, value in keys)
        out.append("")

    section("FileInfo", [("FileName", "Vantra.dcf"), ("FileVersion", "1"), ("FileRevision", "0"),
                         ("EDSVersion", "4.0"), ("Description", "Vantra servo controller"),
                         ("CreationTime", "12:00PM"), ("CreationDate", "12-17-2026"), ("CreatedBy", "Korvel"),
                         ("ModificationTime", "12:00PM"), ("ModificationDate", "12-17-2026"),
                         ("ModifiedBy", "Korvel")])
    section("ToolInfos", [("ToolVersion", "generate_canopen_files.py")])
    section("Comments", [("Lines", "4"), ("Line1", f'Software Version: {VERSIONS["SW"]}'),
                         ("Line2", f'Hardware Version: {VERSIONS["HW"]}'),
                         ("Line3", f'Application Number: {VERSIONS["APPNB"]}'),
                         ("Line4", f'Application Version: {VERSIONS["APPVER"]}')])
    rates = [("BaudRate_1000", "1"), ("BaudRate_800", "0"), ("BaudRate_500", "1"), ("BaudRate_250", "1"),
             ("BaudRate_125", "1"), ("BaudRate_50", "0"), ("BaudRate_20", "0"), ("BaudRate_10", "0")]
    section("DeviceInfo", [("VendorName", "Korvel Antriebstechnik"), ("VendorNumber", "0x0000019C"),
                           ("ProductName", "Vantra"), ("ProductNumber", f"0x{PRODUCT:08X}"),
                           ("RevisionNumber", f"0x{REVISION:08X}"), ("OrderCode", "VANTRA")] + rates +
            [("SimpleBootUpMaster", "0"), ("SimpleBootUpSlave", "1"), ("Granularity", "8"),
             ("DynamicChannelsSupported", "0"), ("GroupMessaging", "0"), ("NrOfRXPDO", "0"), ("NrOfTXPDO", "0"),
             ("LSS_Supported", "0")])
    section("DeviceComissioning", [("NodeID", "1"), ("NodeName", "Vantra"), ("Baudrate", "500"), ("NetNumber", "0"),
                                   ("NetworkName", ""), ("CANopenManager", "0"), ("LSS_SerialNumber", "0")])
    lists = {"MandatoryObjects": [], "OptionalObjects": [], "ManufacturerObjects": []}
    for index, _, _, _ in objects():
        if index in (0x1000, 0x1001, 0x1018):
            lists["MandatoryObjects"].append(index)
        elif 0x2000 <= index <= 0x5FFF:
            lists["ManufacturerObjects"].append(index)
        else:
            lists["OptionalObjects"].append(index)
    for name, indexes in lists.items():
        section(name, [("SupportedObjects", str(len(indexes)))] +
                [(str(i + 1), f"0x{index:04X}") for i, index in enumerate(indexes)])
    for index, name, kind, subs in objects():
        if kind is None:
            section(f"{index:04X}", dcf_entry(subs[0][1]))
            continue
        section(f"{index:04X}", [("SubNumber", str(len(subs))), ("ParameterName", name), ("ObjectType", "0x9")])
        for sub, row in subs:
            section(f"{index:04X}sub{sub:X}", dcf_entry(row))
    return "\r\n".join(out)


def xdc_object(row, tag, sub=None):
    attributes = []
    if sub is not None:
        attributes.append(f'subIndex="{sub:02X}"')
    attributes += [f'name={quoteattr(row["label_en"])}', 'objectType="7"', f'dataType="{TYPE_CODES[reference.simple_type(row["type"])]:02X}"',
                   f'accessType="{ACCESS[row["access"]]}"']
    if row["default"]:
        attributes.append(f'defaultValue={quoteattr(row["default"])}')
    attributes += ['PDOmapping="no"', 'objFlags="0000"']
    return f"<{tag} " + " ".join(attributes) + "/>"


def file_attributes():
    return ('fileName="Vantra.xdc" fileCreator="Korvel" fileCreationDate="2026-12-17" fileCreationTime="12:00:00"'
            ' fileModificationDate="2026-12-17" fileModificationTime="12:00:00" fileModifiedBy="Korvel"'
            ' fileVersion="1" supportedLanguages="en"')


def header(identification, name, class_id):
    return [f"<ProfileHeader><ProfileIdentification>{identification}</ProfileIdentification>"
            f"<ProfileRevision>1</ProfileRevision><ProfileName>{name}</ProfileName><ProfileSource/>"
            f"<ProfileClassID>{class_id}</ProfileClassID><ISO15745Reference><ISO15745Part>1</ISO15745Part>"
            "<ISO15745Edition>1</ISO15745Edition><ProfileTechnology>CANopen</ProfileTechnology>"
            "</ISO15745Reference></ProfileHeader>"]


def xdc_text():
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- The CANopen description of the Vantra controller's objects (written by generate_canopen_files.py"
           " from objects.csv: do not edit) -->",
           '<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0"'
           ' xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"'
           ' xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">',
           "<ISO15745Profile>"]
    out += header("CAN device profile", "Vantra", "Device")
    out += [f'<ProfileBody xsi:type="ProfileBody_Device_CANopen" {file_attributes()}>', "<DeviceIdentity>",
            '<vendorName readOnly="true">Korvel Antriebstechnik</vendorName>',
            '<vendorID readOnly="true">0x0000019C</vendorID>', '<productName readOnly="true">Vantra</productName>',
            f'<productID readOnly="true">0x{PRODUCT:08X}</productID>',
            '<orderNumber readOnly="true">VANTRA</orderNumber>']
    out += [f'<version versionType="{kind}" readOnly="true">{value}</version>' for kind, value in reference.VERSIONS]
    out += ['<specificationRevision readOnly="true">1.0</specificationRevision>', "</DeviceIdentity>",
            "</ProfileBody>", "</ISO15745Profile>", "<ISO15745Profile>"]
    out += header("CAN comm net profile", "Slave", "CommunicationNetwork")
    out += [f'<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" {file_attributes()}>',
            '<ApplicationLayers communicationEntityType="slave">',
            "<identity><vendorID>0x0000019C</vendorID><productID>" + f"0x{PRODUCT:08X}" + "</productID></identity>",
            "<CANopenObjectList>"]
    for index, name, kind, subs in objects():
        if kind is None:
            out.append(xdc_object(dict(subs[0][1]), "CANopenObject").replace(
                "<CANopenObject ", f'<CANopenObject index="{index:04X}" ', 1))
            continue
        out.append(f'<CANopenObject index="{index:04X}" name={quoteattr(name)} objectType="9"'
                   f' subNumber="{len(subs)}">')
        out += [xdc_object(row, "CANopenSubObject", sub) for sub, row in subs]
        out.append("</CANopenObject>")
    out += ["</CANopenObjectList>", "</ApplicationLayers>",
            '<TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value="1000 Kbps"/>'
            '<supportedBaudRate value="500 Kbps"/><supportedBaudRate value="250 Kbps"/>'
            '<supportedBaudRate value="125 Kbps"/></baudRate></PhysicalLayer></TransportLayers>',
            '<NetworkManagement><CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0"'
            ' selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="0" nrOfTxPDO="0"'
            ' bootUpSlave="true" layerSettingServiceSlave="false"/>'
            '<deviceCommissioning nodeID="1" nodeName="Vantra" actualBaudRate="500" networkNumber="0"'
            ' networkName="" CANopenManager="FALSE"/></NetworkManagement>',
            "</ProfileBody>", "</ISO15745Profile>", "</ISO15745ProfileContainer>", ""]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    stale = False
    for path, text, newline in ((DCF, dcf_text(), ""), (XDC, xdc_text(), "")):
        if args.check:
            with open(path, encoding="utf-8", newline=newline) as handle:
                if handle.read() != text:
                    print(f"{path} is stale: run {os.path.basename(__file__)}", file=sys.stderr)
                    stale = True
            continue
        temporary = path + ".tmp"
        with open(temporary, "w", encoding="utf-8", newline=newline) as handle:
            handle.write(text)
        os.replace(temporary, path)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
