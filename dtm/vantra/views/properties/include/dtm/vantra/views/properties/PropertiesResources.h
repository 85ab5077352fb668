#pragma once
// Resource ids of the properties view and its topic pages (resources/dtmvantra/properties_view.rc). The ids
// are the module's: none repeats an id of the same type in another of the module's scripts.

// The view: the topic tree, the Help button, the page area and the line above the buttons.
#define IDD_PROPERTIES_VIEW 622
#define IDC_PROPERTIES_TREE 608
#define IDC_PROPERTIES_HELP 427
#define IDC_PROPERTIES_AREA 618
#define IDC_PROPERTIES_SEPARATOR 612

// The topic pages; each has the title static (IDC_STARTUP_TITLE, 256) and the group box 607.
#define IDD_PAGE_ANALOG_INPUTS 624
#define IDD_PAGE_ANALOG_OUTPUTS 625
#define IDD_PAGE_DIGITAL_IO 626
#define IDD_PAGE_ENABLE 627
#define IDD_PAGE_CURRENT_LIMIT 628
#define IDD_PAGE_MODE_OF_OPERATION 629
#define IDD_PAGE_MOTOR 630
#define IDD_PAGE_OFFSET 631
#define IDD_PAGE_ROTOR_POSITION 633
#define IDD_PAGE_SET_VALUE 634
#define IDD_PAGE_SPEED_SENSOR 635
#define IDD_PAGE_SPEED_RAMP 636
#define IDD_PAGE_MINIMAL_SPEED 656
#define IDC_PAGE_GROUP 607
// The analog output page's prompt over the scaling panel of the selected output (the I/O pages' grid is
// IDC_IO_FUNCTION_GRID, 461).
#define IDC_PAGE_SCALING_PROMPT 430

// The motor page: the six rows (edit, label) from top to bottom, the motor type and the three prompts.
#define IDC_MOTOR_SPEED_CONSTANT 605
#define IDC_MOTOR_SPEED_CONSTANT_LABEL 620
#define IDC_MOTOR_THERMAL_TIME 606
#define IDC_MOTOR_THERMAL_TIME_LABEL 621
#define IDC_MOTOR_POLE_PAIRS 604
#define IDC_MOTOR_POLE_PAIRS_LABEL 617
#define IDC_MOTOR_MAX_SPEED 602
#define IDC_MOTOR_MAX_SPEED_LABEL 615
#define IDC_MOTOR_NOMINAL_CURRENT 603
#define IDC_MOTOR_NOMINAL_CURRENT_LABEL 616
#define IDC_MOTOR_MAX_CURRENT 601
#define IDC_MOTOR_MAX_CURRENT_LABEL 614
#define IDC_MOTOR_TYPE 609
#define IDC_MOTOR_TYPE_PROMPT 619
#define IDC_MOTOR_DATA_PROMPT 623
#define IDC_MOTOR_SYSTEM_PROMPT 611

// Texts: the refusal while the controller is enabled and the tree's groups.
#define IDS_PROPERTIES_CONTROLLER_ENABLED 237
#define IDS_PROPERTIES_GROUP_CONTROLLER 639
#define IDS_PROPERTIES_GROUP_IO 642
#define IDS_PROPERTIES_GROUP_MOTOR 646
