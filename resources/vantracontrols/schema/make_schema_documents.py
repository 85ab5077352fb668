#!/usr/bin/env python3
"""Writes the layout (.ui) and action (.ac) documents of the controller monitor's two pages, compact and
large, into this folder (schema.rc builds them in):

  ControllerMonitorView.ac (1007), ControllerMonitorView_compact.ui (1008), ControllerMonitorView_large.ui
  (1011), Overview_compact.ac (1015), Overview_large.ac (1009), Overview_compact.ui (1010), Overview_large.ui
  (1014).

The pages are drawn on the compact grid and scaled for the large one. Run it from this folder after a
change: python3 make_schema_documents.py
"""
from xml.sax.saxutils import escape, quoteattr

COMPACT = (878, 342)
CONTROLLER_LARGE = (1068, 495)
OVERVIEW_LARGE = (922, 512)
HEADER = 40  # height of the header band on the compact grid


class W:
    """One layout widget: class, name, rectangle on the compact grid, properties (already XML), children."""

    def __init__(self, cls, name, rect=None, props="", children=None):
        self.cls, self.name, self.rect, self.props, self.children = cls, name, rect, props, children or []


def text(value):
    return '<property name="text"><string>%s</string></property>' % escape(value)


def icon(image):
    return '<property name="icon"><iconset><normaloff>%s</normaloff></iconset></property>' % image


def pixmap(image):
    return '<property name="pixmap"><pixmap>%s</pixmap></property>' % image


def line(horizontal, width=1, direction=None):
    props = '<property name="lineWidth"><number>%d</number></property>' % width
    props += '<property name="orientation"><enum>Qt::%s</enum></property>' % ("Horizontal" if horizontal else "Vertical")
    if direction:
        props += '<property name="direction"><enum>Qt::%s</enum></property>' % direction
    return props


def scaled(rect, factor):
    x, y, w, h = rect
    fx, fy = factor
    return (round(x * fx), round(y * fy), round(w * fx), round(h * fy))


def write_widget(widget, factor, out, depth=1):
    pad = " " * depth
    out.append('%s<widget class="%s" name="%s">' % (pad, widget.cls, widget.name))
    if widget.rect is not None:
        x, y, w, h = scaled(widget.rect, factor)
        out.append('%s <property name="geometry"><rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>'
                   '</property>' % (pad, x, y, w, h))
    if widget.props:
        out.append(pad + " " + widget.props)
    for child in widget.children:
        write_widget(child, factor, out, depth + 1)
    out.append("%s</widget>" % pad)


def layout_document(root, factor, title):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- %s -->" % title, '<ui version="4.0">',
           " <class>%s</class>" % root.name]
    write_widget(root, factor, out)
    out += [" <resources/>", " <connections/>", "</ui>", ""]
    return "\n".join(out)


def page(size, factor, header_children, content_children, name):
    w, h = COMPACT
    header = W("QScrollArea", "scrollArea_header", (0, 0, w, HEADER),
               '<property name="frameShape"><enum>QFrame::NoFrame</enum></property>',
               [W("QWidget", "scrollAreaWidgetContents_header", (0, 0, w, HEADER), "", header_children)])
    area = W("QScrollArea", "scrollArea", (0, HEADER, w, h - HEADER),
             '<property name="widgetResizable"><bool>true</bool></property>',
             [W("QWidget", "scrollAreaWidgetContents", (0, 0, w - 2, h - HEADER - 2), "", content_children)])
    sx, sy = size
    return W("QDialog", name, (0, 0, w, h), '<property name="windowTitle"><string>%s</string></property>' % name,
             [header, area])


def action_document(widgets, title):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- %s -->" % title, '<ui version="4.0">']
    for cls, name, body in widgets:
        out.append(' <widget class="%s" name="%s">' % (cls, name))
        for part in body:
            out.append("  " + part)
        out.append(" </widget>")
    out += ["</ui>", ""]
    return "\n".join(out)


def group(name):
    return '<property name="group">%s</property>' % name


def show(value=True):
    return '<property name="show">%s</property>' % ("true" if value else "false")


def obj(kind, mode, index, sub, default="0"):
    return ('<object type="%s" mode="%s"><index>0x%.4X</index><subIndex>0x%.2X</subIndex><default>%s</default>'
            '</object>' % (kind, mode, index, sub, default))


def value_list(values, direction=None):
    head = '<property name="valueList"%s>' % (' direction="%s"' % direction if direction else "")
    return head + "".join(values) + "</property>"


def value(objects=None, default="", img="EDiagramValue_Standard", alignment="Qt::AlignRight|Qt::AlignVCenter",
          padding=(4, 4, 2, 2)):
    attrs = ' img="%s" alignment="%s" padding-left="%d" padding-right="%d" padding-top="%d" padding-bottom="%d"' % (
        (img, alignment) + padding)
    bind = "<bind>%s</bind>" % "".join(objects) if objects else ""
    return "<value%s>%s<default>%s</default></value>" % (attrs, bind, escape(default))


def status_list(statuses, top=1):
    # The top padding of the first status shown is where the block's status lines start (below its label
    # and value); each status carries it, since page logic hides and shows them.
    return '<property name="statusList">%s</property>' % "".join(
        '<status img="EDiagramStatus_Disabled" id="%s" mode="%s" padding-left="4" padding-top="%d" padding-bottom="1"'
        ' padding-right="4">%s</status>' % (sid, mode, top, escape(caption)) for sid, mode, caption in statuses)


def border(color="989898"):
    return "<border><color>%s</color></border>" % color


# --- the Controller page ---------------------------------------------------------------------------------

ROW = 32  # one in/out row on the compact grid
IO_ROWS = [
    # (icon button, its picture, name label, name, select label, line, block row, tooltip, func)
    ("pushButton_4", "ico/inout_analog.jpg", "label_4", "AI1", "label_16", "line_16", "AIF_SET_VALUE", True),
    ("pushButton_6", "ico/inout_analog.jpg", "label_17", "AI2", "label_6", "line_10", "AIF_OFFSET_ADJUST_SET_VALUE", True),
    ("pushButton_7", "ico/inout_potentiometer.jpg", "label_18", "POT1", "label_7", "line_18", "AIF_SPEED_RAMP", True),
    ("pushButton_8", "ico/inout_potentiometer.jpg", "label_19", "POT2", "label_8", "line_19", "tt_AI1", False),
    ("pushButton_9", "ico/inout_potentiometer.jpg", "label_20", "POT3", "label_9", "line_20", "tt_AI2", False),
    ("pushButton_15", "ico/inout_analog.jpg", "label_26", "AI1", "label_27", "line_31", "AIF_CURRENT_LIMIT", True),
    ("pushButton_10", "ico/inout_digital_rising.jpg", "label_21", "DI1", "label_10", "line_21", "DIF_ENABLE", True),
    ("pushButton_11", "ico/inout_digital_rising.jpg", "label_22", "DI2", "label_11", "line_22", "DIF_DIRECTION", True),
    ("pushButton_5", "ico/inout_digital_rising.jpg", "label_5", "DI3", "label_15", "line_17", "DIF_STOP", True),
]
BLOCK_X, BLOCK_W = 176, 112
CTRL = (340, 4, 170, 286)


def controller_layout():
    content = []
    for row, (button, picture, name_label, name, select, wire, _tip, _func) in enumerate(IO_ROWS):
        y = 4 + row * ROW
        content.append(W("QPushButton", button, (6, y, 26, 26), icon(picture) +
                         '<property name="flat"><bool>true</bool></property>'))
        content.append(W("QLabel", name_label, (36, y, 44, 13), text(name) +
                         '<property name="font"><font><bold>true</bold></font></property>'))
        content.append(W("QLabel", select, (36, y + 13, 84, 13), text("") +
                         '<property name="alignment"><set>Qt::AlignLeft|Qt::AlignVCenter</set></property>'))
        content.append(W("Line", wire, (124, y + 8, BLOCK_X - 124, 11), line(True, 1, "RightArrow")))
    # The current limit's second wire, beside the first.
    content.append(W("Line", "line_32", (150, 4 + 5 * ROW + 18, BLOCK_X - 150, 9), line(True, 1)))
    blocks = [("frame_6", 0, 1), ("frame_5", 1, 1), ("frame_8", 2, 1), ("frame_13", 3, 1), ("frame_14", 4, 1),
              ("frame_9", 5, 1), ("frame_15", 6, 2), ("frame_7", 8, 1)]
    for name, row, rows in blocks:
        content.append(W("QFrame", name, (BLOCK_X, 4 + row * ROW, BLOCK_W, rows * ROW - 4),
                         '<property name="frameShape"><enum>QFrame::StyledPanel</enum></property>'))
    right = BLOCK_X + BLOCK_W
    cx, cy, cw, ch = CTRL
    wires = [("line_8", (BLOCK_X + 50, 4 + ROW - 6, 11, 8), False, "UpArrow"),   # offset into the set value
             ("line_11", (right, 4 + 2 * ROW + 8, 26, 11), True, None),
             ("line_12", (right + 26, 4 + 2 * ROW + 8, cx - right - 26, 11), True, "RightArrow"),
             ("line_13", (right, 4 + 3 * ROW + 8, cx - right, 11), True, "RightArrow"),
             ("line_14", (right, 4 + 4 * ROW + 8, cx - right, 11), True, "RightArrow"),
             ("line_34", (right, 4 + 5 * ROW + 4, cx - right, 11), True, "RightArrow"),
             ("line_30", (right, 4 + 5 * ROW + 14, cx - right, 11), True, None),
             ("line_9", (right, 4 + 8 * ROW + 8, cx - right, 11), True, "RightArrow"),
             ("line_23", (right, 4 + 8, cx - right, 11), True, "RightArrow"),
             ("line_27", (right, 4 + 6 * ROW + 24, cx - right, 11), True, "RightArrow")]
    for name, rect, horizontal, direction in wires:
        content.append(W("Line", name, rect, line(horizontal, 2 if horizontal else 1, direction)))
    content.append(W("QFrame", "frame_11", CTRL, '<property name="frameShape"><enum>QFrame::StyledPanel</enum>'
                     '</property>'))
    content.append(W("QLabel", "label_24", (cx + 45, cy + 20, 80, 60), pixmap("ico/controller.jpg")))
    # Power stage, motor and the feedback sensors.
    content.append(W("Line", "line_28", (cx + cw, 60, 40, 11), line(True, 2, "RightArrow")))
    content.append(W("QFrame", "frame_12", (550, 30, 120, 150), '<property name="frameShape"><enum>QFrame::StyledPanel'
                     '</enum></property>'))
    content.append(W("Line", "line_29", (670, 60, 40, 11), line(True, 2, "RightArrow")))
    content.append(W("QLabel", "label_12", (712, 40, 64, 48), pixmap("ico/inout_motor.jpg")))
    content.append(W("Line", "line_24", (738, 88, 11, 104), line(False, 1, "UpArrow")))
    content.append(W("QPushButton", "pushButton_13", (726, 192, 30, 30), icon("ico/inout_sensor.jpg")))
    content.append(W("QLabel", "label_13", (760, 198, 110, 16), text("Rotor Position")))
    content.append(W("Line", "line_33", (cx + cw, 206, 726 - cx - cw, 11), line(True, 1, "LeftArrow")))
    content.append(W("Line", "line_25", (cx + cw, 246, 40, 11), line(True, 1, "LeftArrow")))
    content.append(W("QLabel", "label_23", (552, 240, 110, 16), text("Speed Feedback")))
    content.append(W("Line", "line_26", (664, 246, 20, 11), line(True, 1)))
    content.append(W("Line", "line_35", (684, 246, 40, 11), line(True, 1, "LeftArrow")))
    content.append(W("QPushButton", "pushButton_14", (726, 236, 30, 30), icon("ico/inout_sensor.jpg")))
    content.append(W("QLabel", "label_14", (760, 242, 110, 16), text("Speed Sensor")))
    header = [W("QLabel", "label_1", (8, 10, 150, 20), text("Inputs")),
              W("QLabel", "label_2", (BLOCK_X, 10, 150, 20), text("Functions")),
              W("QLabel", "label_3", (CTRL[0], 10, 150, 20), text("Controller")),
              W("QLabel", "label_25", (550, 10, 200, 20), text("Power Stage / Motor"))]
    return header, content


CONTROLLER_GROUPS = [
    ("Controller", ["frame_11"]),
    ("InfoRegister", ["frame_11", "frame_12", "label_16", "frame_9", "frame_6", "label_6", "frame_5", "label_27"]),
    ("EnableDirection", ["frame_15"]),
    ("SpeedFeedbackSource", ["line_26", "label_14", "label_23", "line_25", "line_35", "pushButton_14"]),
    ("SpeedFeedbackSensors", ["label_14", "line_35", "pushButton_14"]),
    ("HallSpeedFeedbackSource", ["line_33"]),
    ("RotorAngleFeedbackSource", ["pushButton_13", "label_13", "line_24"]),
    ("AnalogInput_SetValue", ["frame_6"]),
    ("AnalogInput_SetValue_IO", ["label_4", "label_16", "pushButton_4", "line_16"]),
    ("AnalogInput_Offset", ["frame_5", "line_8"]),
    ("AnalogInput_Offset_IO", ["label_6", "label_17", "pushButton_6", "line_10"]),
    ("AnalogInput_SpeedRamp", ["frame_8", "line_11", "line_12"]),
    ("AnalogInput_SpeedRamp_IO", ["label_7", "label_18", "pushButton_7", "line_18"]),
    ("AnalogInput_PGain", ["line_13", "frame_13"]),
    ("AnalogInput_PGain_IO", ["label_19", "label_8", "pushButton_8", "line_19"]),
    ("AnalogInput_IxRGain", ["frame_14", "line_14"]),
    ("AnalogInput_IxRGain_IO", ["label_20", "label_9", "pushButton_9", "line_20"]),
    ("Current_Limit", ["frame_9", "line_34"]),
    ("Current_Limit_IO", ["line_31", "line_32", "pushButton_15", "label_26", "label_27"]),
    ("OperationMode_Current", ["line_30"]),
    ("DigitalInput_Stop", ["label_15", "pushButton_5", "label_5", "line_17", "frame_7", "line_9"]),
    ("DigitalInput_Stop_IO", ["label_15", "pushButton_5", "label_5", "line_17"]),
    ("DigitalInput_Enable_DI1", ["label_21", "label_10", "pushButton_10", "line_21"]),
    ("DigitalInput_Enable_DI2", ["label_22", "label_11", "pushButton_11", "line_22"]),
]


def document_order(groups):
    """One order of the widgets in which every group lists its members in its own order."""
    names, after = [], {}
    for _, members in groups:
        for name in members:
            if name not in after:
                names.append(name)
                after[name] = set()
        for earlier, later in zip(members, members[1:]):
            after[later].add(earlier)
    order, placed = [], set()
    while len(order) < len(names):
        for name in names:
            if name not in placed and after[name] <= placed:
                order.append(name)
                placed.add(name)
                break
        else:
            raise SystemExit("the groups' orders contradict each other")
    return order


ANALOG_INPUTS = [obj("read", "active" if sub == 1 else "enabled", 0x3010, sub) for sub in range(1, 7)]
PWM_RC = [obj("read", "disabled", 0x3004, 0), obj("read", "disabled", 0x3014, 0)]
INFO_STATUS = [("SInfoRegister_OutputVoltageSaturated", "enabled", "Output voltage saturated"),
               ("SInfoRegister_AplifierLimitationActive", "enabled", "Amplifier limitation active"),
               ("SInfoRegister_MotorLimitationActive", "enabled", "Motor limitation active")]
PWM_STATUS = ("SInfoRegister_PWMSetValueInputLimitationActive", "disabled", "PWM input limitation active")


def controller_actions():
    classes = {}
    header, content = controller_layout()
    for widget in header + content:
        classes[widget.name] = widget.cls
    membership = {}
    for name, members in CONTROLLER_GROUPS:
        for member in members:
            membership.setdefault(member, []).append(name)
    extra = {
        "frame_6": [border(), "<label>Set Value</label>", "<link>properties://controller/setValue</link>",
                    value_list([value([obj("read", "active", 0x3020, 2), obj("read", "enabled", 0x3021, 2),
                                       obj("write", "enabled", 0x4140, 3), obj("write", "enabled", 0x4141, 3)], "0")]),
                    status_list([PWM_STATUS])],
        "frame_5": [border(), "<label>Offset</label>", status_list([PWM_STATUS])],
        "frame_8": [border(), "<label>Speed Ramp</label>"],
        "frame_13": [border(), "<label>Gain</label>",
                     value_list([value([obj("read", "active", 0x3029, 1), obj("read", "enabled", 0x3030, 1),
                                        obj("write", "enabled", 0x4200, 1), obj("write", "enabled", 0x4201, 1),
                                        obj("write", "enabled", 0x4202, 1)], "0")])],
        "frame_14": [border(), "<label>IxR Factor</label>"],
        "frame_9": [border(), "<label>Current Limit</label>", "<link>properties://controller/currentLimit</link>",
                    value_list([value([obj("read", "active", 0x3020, 2), obj("write", "enabled", 0x4140, 3)], "0")]),
                    status_list([PWM_STATUS])],
        "frame_15": [border(), '<labelList direction="horizontal"><label>Enable</label></labelList>',
                     "<link>properties://controller/enable</link>",
                     value_list([value(None, "")], "horizontal")],
        "frame_7": [border(), '<labelList direction="horizontal"><label>Stop</label></labelList>',
                    value_list([value(None, "")], "horizontal")],
        "frame_11": [border("5078b4"), "<label>Controller</label>",
                     value_list([value([obj("read", "active", 0x3020, 3), obj("read", "enabled", 0x3021, 3)], "0")]),
                     status_list([("SInfoRegister_CurrentLimitationActive", "disabled", "Current limitation active"),
                                  ("SInfoRegister_SpeedLimitationActive", "enabled", "Speed limitation active")],
                                 top=150)],
        "frame_12": [border(), "<label>Power Stage</label>", status_list(INFO_STATUS, top=24)],
        "label_16": [value_list([value(ANALOG_INPUTS + PWM_RC, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "label_6": [value_list([value(ANALOG_INPUTS + PWM_RC, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "label_27": [value_list([value(ANALOG_INPUTS + PWM_RC, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "label_7": [value_list([value(ANALOG_INPUTS, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "label_8": [value_list([value(ANALOG_INPUTS, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "label_9": [value_list([value(ANALOG_INPUTS, "", alignment="Qt::AlignLeft|Qt::AlignVCenter")])],
        "pushButton_4": ["<link>properties://io/analogInputs/A1</link>"],
        "pushButton_14": ["<link>properties://motorSensors/sensorSpeed</link>"],
        "line_24": ['<property name="direction"><enum>Qt::UpArrow</enum></property>'],
    }
    for button, _picture, _name, _text, _select, _wire, tip, func in IO_ROWS:
        extra.setdefault(button, []).append('<tooltip%s>%s</tooltip>' % (' func="true"' if func else "", tip))
    extra["pushButton_13"] = ["<tooltip>tt_rotorPosition</tooltip>"]
    extra.setdefault("pushButton_14", []).append("<tooltip>tt_speedSensor</tooltip>")
    widgets = [("QScrollArea", "scrollArea_header", ['<property name="type"><enum>Qt::Header</enum></property>'])]
    for name in document_order(CONTROLLER_GROUPS):
        body = [show(True)] + [group(g) for g in membership[name]] + extra.get(name, [])
        widgets.append((classes[name], name, body))
    return widgets


# --- the Overview page -----------------------------------------------------------------------------------

# The analog input slots: picture button, name label, its text, function label, value field, arrow, slot.
OV_INPUTS = [("pushButton_8", "label_38", "AI1", "label_37", "lineEdit_5", "line_40", 1),
             ("pushButton_9", "label_22", "AI2", "label_21", "lineEdit_6", "line_41", 2),
             ("pushButton_22", "label_40", "P1", "label_42", "lineEdit_8", "line_42", 3),
             ("pushButton_23", "label_23", "P2", "label_29", "lineEdit_7", "line_43", 4),
             ("pushButton_24", "label_44", "P3", "label_45", "lineEdit_9", "line_44", 5),
             ("pushButton_25", "label_43", "P4", "label_46", "lineEdit_10", "line_45", 6)]
OV_OUTPUTS = [("pushButton_26", "label_51", "AO1", "label_50", "lineEdit_12", "line_46", 1),
              ("pushButton_27", "label_53", "AO2", "label_52", "lineEdit_11", "line_47", 2)]
OV_ROW = 20
OV_INPUT_TOP = 20
OV_OUTPUT_TOP = 160
# The digital lines, in the block frame_6: state label, name label, function label, value field, picture
# button, arrow, line.
OV_DIGITAL = [("label_16", "label_2", "label_14", "lineEdit", "pushButton_4", "line_16", 1),
              ("label_5", "label_3", "label_12", "lineEdit_2", "pushButton_5", "line_17", 2),
              ("label_6", "label_4", "label_15", "lineEdit_3", "pushButton_6", "line_18", 3),
              ("label_17", "label_7", "label_13", "lineEdit_4", "pushButton_7", "line_19", 4)]
OV_DIGITAL_TOP = 202
OV_DIGITAL_ROW = 18
# The controller's fields: label, value field, row.
OV_FIELDS = [("label_57", "Mode:", "lineEdit_1"), ("label_58", "Set Value:", "lineEdit_14"),
             ("label_59", "Offset:", "lineEdit_15"), ("label_60", "Ramp Acc:", "lineEdit_16"),
             ("label_61", "Ramp Dec:", "lineEdit_17"), ("label_62", "Min. Speed:", "lineEdit_18")]
OV_INFO_STATUS = [("SInfoRegister_MotorLimitationActive", "enabled", "Motor limitation active"),
                  ("SInfoRegister_AplifierLimitationActive", "enabled", "Amplifier limitation active"),
                  ("SInfoRegister_CurrentLimitationActive", "enabled", "Current limitation active"),
                  ("SInfoRegister_SpeedLimitationActive", "enabled", "Speed limitation active"),
                  ("SInfoRegister_PWMSetValueInputLimitationActive", "disabled", "PWM input limitation active"),
                  ("SInfoRegister_OutputVoltageSaturated", "enabled", "Output voltage saturated")]


def io_row(button, picture, name_label, name, function_label, field, wire, y):
    return [W("QPushButton", button, (10, y, 20, 20), icon(picture) + '<property name="flat"><bool>true</bool></property>'),
            W("QLabel", name_label, (34, y + 3, 30, 14), text(name) +
              '<property name="font"><font><bold>true</bold></font></property>'),
            W("QLabel", function_label, (64, y + 3, 130, 14), text("")),
            W("QLineEdit", field, (196, y + 2, 70, 16)),
            W("Line", wire, (268, y + 5, 56, 11), line(True, 1, "RightArrow"))]


def overview_layout():
    header = [W("QLabel", "label_25", (10, 10, 200, 20), text("Inputs / Outputs")),
              W("QLabel", "label_26", (330, 10, 200, 20), text("Controller")),
              W("QLabel", "label_28", (640, 10, 200, 20), text("Motor / Sensors"))]
    content = [W("QLabel", "label_20", (10, 2, 150, 16), text("Analog Inputs"))]
    for i, (button, name_label, name, function_label, field, wire, slot) in enumerate(OV_INPUTS):
        picture = "ico/inout_analog.jpg" if slot <= 2 else "ico/inout_potentiometer.jpg"
        content += io_row(button, picture, name_label, name, function_label, field, wire, OV_INPUT_TOP + i * OV_ROW)
    content.append(W("QLabel", "label_55", (10, OV_OUTPUT_TOP - 18, 150, 16), text("Analog Outputs")))
    for i, (button, name_label, name, function_label, field, wire, _n) in enumerate(OV_OUTPUTS):
        content += io_row(button, "ico/inout_analog.jpg", name_label, name, function_label, field, wire,
                          OV_OUTPUT_TOP + i * OV_ROW)
    lines = []
    for i, (state, name_label, function_label, field, button, wire, n) in enumerate(OV_DIGITAL):
        y = 20 + i * OV_DIGITAL_ROW
        lines += [W("QPushButton", button, (4, y, 16, 16), icon("ico/inout_digital_rising.jpg") +
                    '<property name="flat"><bool>true</bool></property>'),
                  W("QLabel", name_label, (22, y + 2, 28, 14), text("DI%d" % n) +
                    '<property name="font"><font><bold>true</bold></font></property>'),
                  W("QLabel", function_label, (52, y + 2, 104, 14), text("")),
                  W("QLabel", state, (158, y + 2, 60, 14), text("")),
                  W("QLineEdit", field, (220, y + 1, 50, 16), text("") +
                    '<property name="readOnly"><bool>true</bool></property>'),
                  W("Line", wire, (272, y + 3, 34, 11), line(True, 1, "RightArrow"))]
    content.append(W("QFrame", "frame_6", (10, OV_DIGITAL_TOP, 310, 96), '<property name="frameShape"><enum>'
                     'QFrame::StyledPanel</enum></property>', lines))
    content.append(W("QLabel", "label_24", (400, 2, 100, 62), pixmap("ico/controller.jpg")))
    for row, (label, caption, field) in enumerate(OV_FIELDS):
        y = 68 + row * 20
        content.append(W("QLabel", label, (330, y, 90, 16), text(caption)))
        content.append(W("QLineEdit", field, (424, y, 100, 16),
                         '<property name="readOnly"><bool>true</bool></property>' if field == "lineEdit_1" else ""))
    content.append(W("QFrame", "frame_11", (330, 190, 240, 108), '<property name="frameShape"><enum>QFrame::StyledPanel'
                     '</enum></property>'))
    content += [
        W("Line", "line_1", (574, 30, 62, 11), line(True, 2, "RightArrow")),
        W("QLabel", "label_66", (640, 2, 150, 16), text("Motor")),
        W("QLabel", "label_67", (640, 20, 64, 48), pixmap("ico/inout_motor.jpg")),
        W("QLabel", "label_69", (640, 80, 150, 16), text("Rotor Position")),
        W("QLabel", "label_8", (640, 98, 40, 40), pixmap("ico/inout_sensor.jpg")),
        W("QLineEdit", "lineEdit_21", (686, 110, 70, 16), '<property name="readOnly"><bool>true</bool></property>'),
        W("Line", "line_2", (574, 112, 62, 11), line(True, 1, "LeftArrow")),
        W("Line", "line_3", (660, 140, 11, 40), line(False, 1, "DownArrow")),
        W("QLabel", "label_65", (640, 186, 150, 16), text("Speed")),
        W("QLabel", "label_9", (640, 204, 40, 40), pixmap("ico/inout_sensor.jpg")),
        W("Line", "line_4", (574, 216, 62, 11), line(True, 1, "LeftArrow")),
    ]
    return header, content


OV_FIXED_TEXT = ["label_25", "label_26", "label_28", "label_20", "label_55", "label_57", "label_58", "label_59",
                 "label_60", "label_61", "label_62", "label_66", "label_69", "label_65"]
OV_INFO = ["frame_11"] + [w for label, _caption, field in OV_FIELDS for w in (label, field)]
OV_GROUPS = {
    "OV_InfoRegister": OV_INFO,
    "OV_InfoRegister_Edit": ["lineEdit_14", "lineEdit_15", "lineEdit_16", "lineEdit_17"],
    "OV_InfoRegister_SetValue": ["label_59"],
    "OV_InfoRegister_Ramp": ["label_60", "label_61"],
    "OV_InfoRegister_MinimalSpeed": ["label_62", "lineEdit_18"],
    "OV_Motor": ["label_66", "label_67", "line_1"],
    "OV_HallSensors": ["label_69", "label_8", "lineEdit_21", "line_2"],
    "OV_SpeedFeedback": ["label_65", "label_9", "line_4"],
    "OV_SpeedFeedbackSensors": ["label_9", "line_4"],
    "OV_HallSpeedFeedback": ["line_3"],
}
for rows, panel, ctrl in ((OV_INPUTS, "OV_AnalogInput_IO%d", "OV_AnalogInputCtrl_IO%d"),
                          (OV_OUTPUTS, "OV_AnalogOutput_IO%d", "OV_AnalogOutputCtrl_IO%d")):
    for button, name_label, _name, function_label, field, wire, n in rows:
        OV_GROUPS[panel % n] = [button, name_label, function_label, field, wire]
        OV_GROUPS[ctrl % n] = [wire]
for state, name_label, function_label, field, button, wire, n in OV_DIGITAL:
    OV_GROUPS["OV_DigitalInput_DI%d" % n] = [button, name_label, function_label, state, field, wire]
    OV_GROUPS["OV_DigitalInputCtrl_DI%d" % n] = [state, wire]


def input_objects(slot):
    objects = [obj("read", "active", 0x3010, slot)]
    for index, sub in ((0x3020, 2), (0x3021, 2), (0x3025, 2), (0x3026, 2), (0x3029, 1), (0x3030, 1), (0x3032, 2)):
        objects.append(obj("read", "enabled", index, sub))
    return objects


def output_objects(n):
    objects = [obj("write", "active", 0x4133 if n == 1 else 0x4134, 3)]
    for index, sub in ((0x3000, 0), (0x3001, 0), (0x3002, 0), (0x3003, 0), (0x3020, 2), (0x3021, 3), (0x3011, 1)):
        objects.append(obj("read", "enabled", index, sub))
    return objects


def overview_actions(large):
    pad = (6, 6, 3, 3) if large else (4, 4, 2, 2)
    field = lambda objects, default="0": value_list([value(objects, default, padding=pad)])
    extra = {name: [text("")] for name in OV_FIXED_TEXT}
    extra["frame_6"] = [border(), "<label>Digital Inputs &amp; Outputs</label>"]
    for state, _name_label, _function_label, field_name, button, _wire, n in OV_DIGITAL:
        # The state label shows a PWM or RC servo input's value, or a PWM output's, when the line carries one.
        extra[state] = [value_list([value([obj("read", "enabled", 0x3004, 0), obj("read", "enabled", 0x3014, 0),
                                           obj("read", "enabled", 0x3005, 5)], "",
                                          alignment="Qt::AlignLeft|Qt::AlignVCenter")])]
        extra[field_name] = ['<property name="readOnly">true</property>', field([obj("read", "enabled", 0x3020, 2), obj("read", "enabled", 0x3021, 2),
                                    obj("read", "enabled", 0x3025, 2)], "")]
        extra[button] = ["<link>properties://io/digitalIO/D%d</link>" % n]
    extra["lineEdit_1"] = ['<property name="readOnly">true</property>', field([obj("read", "active", 0x4020, 2)])]
    extra["lineEdit_14"] = [field([obj("read", "active", 0x3020, 3), obj("read", "enabled", 0x3021, 3)])]
    extra["lineEdit_15"] = [field([obj("read", "active", 0x3025, 2)])]
    extra["lineEdit_16"] = [field([obj("write", "active", 0x4110, 1)])]
    extra["lineEdit_17"] = [field([obj("write", "active", 0x4110, 2)])]
    extra["lineEdit_18"] = [field([obj("write", "active", 0x4111, 0)])]
    extra["lineEdit_21"] = ['<property name="readOnly">true</property>', field([obj("read", "active", 0x4010, 1)])]
    extra["frame_11"] = [border("5078b4"), "<label>Controller</label>",
                         value_list([value([obj("write", "active", 0x4140, 3), obj("write", "enabled", 0x4141, 3),
                                            obj("write", "enabled", 0x4144, 3), obj("write", "enabled", 0x4110, 1),
                                            obj("write", "enabled", 0x4110, 2), obj("write", "enabled", 0x4111, 0)],
                                           "0", padding=pad)]),
                         status_list(OV_INFO_STATUS, top=34)]
    for rows, objects in ((OV_INPUTS, input_objects), (OV_OUTPUTS, output_objects)):
        for button, _name_label, _name, _function_label, value_field, _wire, n in rows:
            extra[value_field] = [field(objects(n))]
            link = "properties://io/analog%s/%s" % (("Inputs", ("A%d" % n) if n <= 2 else ("P%d" % (n - 2)))
                                                    if rows is OV_INPUTS else ("Outputs", "AO%d" % n))
            extra[button] = ["<link>%s</link>" % link]
    for wire in ["line_2", "line_4"] + [row[5] for row in OV_INPUTS + OV_OUTPUTS + OV_DIGITAL]:
        extra.setdefault(wire, []).append('<property name="direction"><enum>Qt::%s</enum></property>' %
                                          ("LeftArrow" if wire in ("line_2", "line_4") else "RightArrow"))
    header, content = overview_layout()
    flat = []
    for widget in header + content:
        flat += [widget] + widget.children
    classes = {}
    for widget in flat:
        classes[widget.name] = widget.cls
    membership = {}
    for name, members in OV_GROUPS.items():
        for member in members:
            membership.setdefault(member, []).append(name)
    widgets = [("QScrollArea", "scrollArea_header", ['<property name="type"><enum>Qt::Header</enum></property>'])]
    for widget in flat:
        if widget.name not in extra and widget.name not in membership:
            continue
        body = [show(True)] + [group(g) for g in membership.get(widget.name, [])] + extra.get(widget.name, [])
        widgets.append((classes[widget.name], widget.name, body))
    return widgets


def main():
    factor_controller = (CONTROLLER_LARGE[0] / COMPACT[0], CONTROLLER_LARGE[1] / COMPACT[1])
    factor_overview = (OVERVIEW_LARGE[0] / COMPACT[0], OVERVIEW_LARGE[1] / COMPACT[1])
    header, content = controller_layout()
    root = page(COMPACT, None, header, content, "ControllerMonitorView")
    files = {
        "ControllerMonitorView_compact.ui": layout_document(root, (1, 1), "Controller page, compact"),
        "ControllerMonitorView_large.ui": layout_document(root, factor_controller, "Controller page, large"),
        "ControllerMonitorView.ac": action_document(controller_actions(), "Controller page, both sizes"),
    }
    header, content = overview_layout()
    root = page(COMPACT, None, header, content, "Overview")
    files["Overview_compact.ui"] = layout_document(root, (1, 1), "Overview page, compact")
    files["Overview_large.ui"] = layout_document(root, factor_overview, "Overview page, large")
    files["Overview_compact.ac"] = action_document(overview_actions(False), "Overview page, compact")
    files["Overview_large.ac"] = action_document(overview_actions(True), "Overview page, large")
    for name, body in files.items():
        with open(name, "w", encoding="utf-8", newline="\n") as out:
            out.write(body)


if __name__ == "__main__":
    main()
