#pragma once
// Resource ids of the monitor pages' documents, pictures and texts (resources/vantracontrols/schema.rc).
// Plain defines: the resource script includes this header.

// The layout (".ui") and action (".ac") documents, type "XML": compact and large variants.
#define IDR_SCHEMA_CONTROLLER_AC 1007
#define IDR_SCHEMA_CONTROLLER_UI_COMPACT 1008
#define IDR_SCHEMA_CONTROLLER_UI_LARGE 1011
#define IDR_SCHEMA_OVERVIEW_AC_COMPACT 1015
#define IDR_SCHEMA_OVERVIEW_AC_LARGE 1009
#define IDR_SCHEMA_OVERVIEW_UI_COMPACT 1010
#define IDR_SCHEMA_OVERVIEW_UI_LARGE 1014

// The pictures the documents name, type "JPEG".
#define IDR_PICTURE_CONTROLLER 1000
#define IDR_PICTURE_ANALOG 1001
#define IDR_PICTURE_DIGITAL_RISING 1002
#define IDR_PICTURE_POTENTIOMETER 1003
#define IDR_PICTURE_SENSOR 1004
#define IDR_PICTURE_MOTOR 1005
#define IDR_PICTURE_TOOL_INOUT 1006
#define IDR_PICTURE_PWM_INPUT 1012
#define IDR_PICTURE_DIGITAL_FALLING 1013

// The texts of the header label's states and those the documents' widgets take from the string table.
#define IDS_SCHEMA_DISCONNECTED 146
#define IDS_SCHEMA_PAUSED 147
#define IDS_SCHEMA_OFFLINE 148
#define IDS_SCHEMA_DISABLED 149
#define IDS_SCHEMA_ENABLED 150
#define IDS_SCHEMA_STOPPED 151
#define IDS_SCHEMA_ERROR 152
#define IDS_SCHEMA_POWER_STAGE 153
#define IDS_SCHEMA_NOT_USED 154
#define IDS_SCHEMA_SET_VALUE 155
#define IDS_SCHEMA_CURRENT_LIMIT 158
#define IDS_SCHEMA_OFFSET 159
#define IDS_SCHEMA_SPEED_RAMP 160
#define IDS_SCHEMA_GAIN 161
#define IDS_SCHEMA_IXR_FACTOR 162
#define IDS_SCHEMA_STOP 163
#define IDS_SCHEMA_INPUTS_OUTPUTS 615
#define IDS_SCHEMA_ANALOG_INPUTS 616
#define IDS_SCHEMA_ANALOG_OUTPUTS 617
#define IDS_SCHEMA_CONTROLLER 618
#define IDS_SCHEMA_MOTOR_SENSORS 619
#define IDS_SCHEMA_MOTOR 620
#define IDS_SCHEMA_ROTOR_POSITION 621
#define IDS_SCHEMA_SPEED 622
#define IDS_SCHEMA_DIGITAL_IO 623
#define IDS_SCHEMA_MODE 624
#define IDS_SCHEMA_SET_VALUE_LABEL 625
#define IDS_SCHEMA_OFFSET_LABEL 626
#define IDS_SCHEMA_RAMP_ACC 627
#define IDS_SCHEMA_RAMP_DEC 628
#define IDS_SCHEMA_MIN_SPEED 629

// The dialogs of the pages: the root dialog and the body (child dialogs the widgets of a page are built
// in), the footer with its page buttons, the header strip and its label of the controller's state.
#define IDD_SCHEMA_DIALOG 402
#define IDD_SCHEMA_BODY 403
#define IDD_SCHEMA_FOOTER 431
#define IDD_SCHEMA_HEADER 432
#define IDD_SCHEMA_HEADER_LABEL 433
#define IDC_FOOTER_OVERVIEW 434
#define IDC_FOOTER_CONTROLLER 436
#define IDC_FOOTER_PROPERTIES 438
#define IDC_HEADER_TITLE 439
#define IDC_HEADER_PRODUCT 440
#define IDC_HEADER_STATE_ICON 441
#define IDC_HEADER_STATE_TEXT 442

// Icons of the header label's states (16 x 16 lamps, 32 x 32 pictures), of its strip and of the footer's
// buttons.
#define IDI_STATE_ONLINE 411
#define IDI_PAGE_PROPERTIES 413
#define IDI_HEADER_BAND 417
#define IDI_STATE_IDLE 419
#define IDI_STATE_RUNNING 421
#define IDI_STATE_FAULT 423
#define IDI_STATE_DISCONNECTED 427
#define IDI_STATE_PAUSED 428
#define IDI_STATE_OFFLINE 429
#define IDI_PAGE_OVERVIEW 1016

// Icons of the blocks' bodies (16 x 16): the link button (and its look while the pointer is over it), the
// status lines' images and the values' images.
#define IDI_DIAGRAM_LINK 404
#define IDI_DIAGRAM_LINK_HOT 405
#define IDI_DIAGRAM_STATUS_WARNING 406
#define IDI_DIAGRAM_STATUS_ENABLED 407
#define IDI_DIAGRAM_STATUS_DISABLED 408
#define IDI_DIAGRAM_VALUE_UPRIGHT 409
#define IDI_DIAGRAM_VALUE_DOWNRIGHT 410
