#pragma once
// Resource ids of the startup wizard (resources/dtmvantra/startup.rc holds its pages, texts and pictures). The
// ids are the module's: none repeats an id of the same type in another of the module's scripts.

// Pages.
#define IDD_STARTUP_SAFETY 503
#define IDD_STARTUP_INTRODUCTION 504
#define IDD_STARTUP_MOTOR_TYPE 511
#define IDD_STARTUP_MOTOR_DATA 514
#define IDD_STARTUP_SYSTEM_DATA 515
#define IDD_STARTUP_SUMMARY 549
#define IDD_STARTUP_SENSOR_ROTOR 516
#define IDD_STARTUP_SENSOR_SPEED 517
#define IDD_STARTUP_OPERATION_MODE 523
#define IDD_STARTUP_ENABLE 534
#define IDD_STARTUP_SET_VALUE 541
#define IDD_STARTUP_RAMP 543
#define IDD_STARTUP_OFFSET 545
#define IDD_STARTUP_CURRENT_LIMIT 547
#define IDD_STARTUP_MINIMAL_SPEED 637
#define IDD_STARTUP_DIGITAL_IO_LIST 550
#define IDD_STARTUP_ANALOG_IN_LIST 551
#define IDD_STARTUP_ANALOG_OUT_LIST 552
#define IDD_STARTUP_INPUT_POLARITY 553
#define IDD_STARTUP_OUTPUT_POLARITY 554
#define IDD_STARTUP_COMPARATOR 555
#define IDD_STARTUP_ANALOG_OUT_SCALING 557

// Controls every page has: the title, the group box around the page's content and the picture on the left.
#define IDC_STARTUP_TITLE 256
#define IDC_STARTUP_GROUP 402
#define IDC_STARTUP_PICTURE 654
// The safety instructions' confirmation and their page (a ZIP resource: the page and its pictogram).
#define IDC_SAFETY_CONFIRM 425
#define IDR_SAFETY_INSTRUCTIONS 509
// The introduction: the controller's description, its picture and the help button.
#define IDC_INTRODUCTION_DESCRIPTION 426
#define IDC_INTRODUCTION_HELP 427
#define IDC_INTRODUCTION_PICTURE 454
// The motor type's buttons: the DC and the EC motor, each below its picture.
#define IDC_MOTOR_TYPE_DC 428
#define IDC_MOTOR_TYPE_EC 429
#define IDC_MOTOR_TYPE_EC_PICTURE 444
#define IDC_MOTOR_TYPE_DC_PICTURE 445
// The data pages' rows (label, edit) from top to bottom; the summary's caption and value labels take the
// same ids.
#define IDC_ROW_LABEL1 430
#define IDC_ROW_LABEL2 431
#define IDC_ROW_LABEL3 434
#define IDC_ROW_LABEL4 435
#define IDC_ROW_LABEL5 436
#define IDC_ROW_LABEL6 437
#define IDC_ROW_EDIT1 438
#define IDC_ROW_EDIT2 439
#define IDC_ROW_EDIT3 440
#define IDC_ROW_EDIT4 441
#define IDC_ROW_EDIT5 442
#define IDC_ROW_EDIT6 443
// The summary's rows (caption, value) from top to bottom, its options and the wiring overview.
#define IDC_SUMMARY_CAPTION1 430
#define IDC_SUMMARY_CAPTION2 431
#define IDC_SUMMARY_CAPTION7 432
#define IDC_SUMMARY_VALUE1 433
#define IDC_SUMMARY_CAPTION3 434
#define IDC_SUMMARY_CAPTION4 435
#define IDC_SUMMARY_CAPTION5 436
#define IDC_SUMMARY_CAPTION6 437
#define IDC_SUMMARY_VALUE2 438
#define IDC_SUMMARY_VALUE3 439
#define IDC_SUMMARY_VALUE4 440
#define IDC_SUMMARY_VALUE5 441
#define IDC_SUMMARY_VALUE6 442
#define IDC_SUMMARY_VALUE7 443
#define IDC_SUMMARY_REGULATION_TUNING 460
#define IDC_SUMMARY_SHOW_WIZARD 461
#define IDC_SUMMARY_WIRING_OVERVIEW 473
// The choice pages (sensors, mode of operation): the prompt above the type combo, the type combo and the
// second combo below it, the two pairs of radio buttons and the picture of the choice. Their rows of label
// and edit are the data pages' (430, 431, 434; 438, 439).
#define IDC_CHOICE_PROMPT 655
#define IDC_CHOICE_TYPE 450
#define IDC_CHOICE_INPUT 451
#define IDC_CHOICE_RADIO1 452
#define IDC_CHOICE_RADIO2 453
#define IDC_CHOICE_PICTURE 454
#define IDC_CHOICE_RADIO3 455
#define IDC_CHOICE_RADIO4 456
// The minimal speed's stall behaviour: its text and the two choices.
#define IDC_STALL_TEXT 656
#define IDC_STALL_RADIO1 544
#define IDC_STALL_RADIO2 545

// The value pages (set value, current limit, offset, ramp): the type combo, the input and its state, the
// separators between the two points' edits; their labels and edits are the data pages' rows.
#define IDC_VALUE_INPUT 451
#define IDC_VALUE_STATE 452

// The enable page: the warning beside the rows, the second row's input and active level (the first row's are
// the value pages' input and state combos, the type combo and picture the choice pages').
#define IDC_ENABLE_WARNING 547
#define IDC_ENABLE_INPUT2 453
#define IDC_ENABLE_LEVEL2 457

// The polarity pages: the polarity list, and the stop input's deceleration with its caption; the pages'
// description.
#define IDC_POLARITY_LABEL 430
#define IDC_POLARITY_DECELERATION_LABEL 431
#define IDC_POLARITY_DECELERATION 439
#define IDC_POLARITY_COMBO 450
#define IDC_STARTUP_DESCRIPTION 655
// The comparator page: the mode, polarity and direction (or sign) lists, their captions, the two limits and
// their captions.
#define IDC_COMPARATOR_MODE_LABEL 430
#define IDC_COMPARATOR_POLARITY_LABEL 431
#define IDC_COMPARATOR_DIRECTION_LABEL 434
#define IDC_COMPARATOR_FIRST_LABEL 435
#define IDC_COMPARATOR_SECOND_LABEL 436
#define IDC_COMPARATOR_FIRST 438
#define IDC_COMPARATOR_SECOND 439
#define IDC_COMPARATOR_MODE 450
#define IDC_COMPARATOR_POLARITY 451
#define IDC_COMPARATOR_DIRECTION 452
// The scaling page: the captions of its two rows, the voltage and the value of each point, the separators.
#define IDC_SCALING_CAPTION1 430
#define IDC_SCALING_CAPTION2 431
#define IDC_SCALING_VOLTAGE1 438
#define IDC_SCALING_VALUE1 439
#define IDC_SCALING_VOLTAGE2 440
#define IDC_SCALING_VALUE2 441
#define IDC_SCALING_SEPARATOR1 590
#define IDC_SCALING_SEPARATOR2 591

// The wizard's small icon is the startup wizard function's (IDI_FUNCTION_STARTUP_WIZARD, 505).
// Pictures: the side picture of every page, the two motor kinds, the controller built into the module, and
// the wiring overview button's icon.
#define IDB_STARTUP_SIDE 504
#define IDB_MOTOR_DC 512
#define IDB_MOTOR_EC 513
#define IDB_BUILT_IN_CONTROLLER 520
#define IDI_WIRING_OVERVIEW 663
// The sensors' signals: Hall sensors normal and inverted, the back-EMF, the encoder channels normal and with
// channel B inverted, the tacho voltage falling and rising from CCW to CW.
#define IDB_HALL_NORMAL 517
#define IDB_HALL_INVERTED 555
#define IDB_BACK_EMF 519
#define IDB_ENCODER_NORMAL 522
#define IDB_ENCODER_INVERTED 556
#define IDB_TACHO_FALLING 557
#define IDB_TACHO_RISING 558
// The control loops of the modes of operation: current control (DC, EC with Hall sensors), speed control
// (DC with encoder, DC with tacho, EC with Hall sensors and encoder, EC with speed from the Hall sensors, EC
// with speed from the back-EMF), open loop (DC, EC with Hall sensors, EC without sensor).
#define IDB_LOOP_CURRENT_DC 524
#define IDB_LOOP_CURRENT_EC 525
#define IDB_LOOP_SPEED_DC_ENCODER 526
#define IDB_LOOP_SPEED_DC_TACHO 527
#define IDB_LOOP_SPEED_EC_ENCODER 528
#define IDB_LOOP_SPEED_EC_HALL 529
#define IDB_LOOP_SPEED_EC_EMF 530
#define IDB_LOOP_OPEN_DC 531
#define IDB_LOOP_OPEN_EC_HALL 532
#define IDB_LOOP_OPEN_EC 533
// The enable types' wiring: enable, enable and direction, enable CCW, enable CW, enable CW and CCW; the
// warning of the enable page.
#define IDB_ENABLE 535
#define IDB_ENABLE_DIRECTION 536
#define IDB_ENABLE_CCW 537
#define IDB_ENABLE_CW 538
#define IDB_ENABLE_CW_CCW 539
#define IDI_ENABLE_WARNING 496

// Texts.
#define IDS_SCALING_FIXED_VALUE 174
#define IDS_SCALING_CURRENT_AT 196
#define IDS_SCALING_SPEED_AT 199
#define IDS_SCALING_RAMP_AT 211
#define IDS_STARTUP_SET_VALUE 261
// The analog input caption of the DC tacho (string 223) is the I/O grids' "Input" (IDS_IO_GRID_INPUT).
// The comparator page: the limits' captions, the directions and signs, the polarities per mode.
#define IDS_COMPARATOR_LIMIT 265
#define IDS_COMPARATOR_UPPER_LIMIT 266
#define IDS_COMPARATOR_LOWER_LIMIT 267
#define IDS_COMPARATOR_CCW 268
#define IDS_COMPARATOR_CW 269
#define IDS_COMPARATOR_CCW_AND_CW 270
#define IDS_COMPARATOR_LOW_ABOVE 271
#define IDS_COMPARATOR_HIGH_ABOVE 272
#define IDS_COMPARATOR_LOW_IN_RANGE 273
#define IDS_COMPARATOR_HIGH_IN_RANGE 274
#define IDS_COMPARATOR_LOW_BELOW 360
#define IDS_COMPARATOR_HIGH_BELOW 361
#define IDS_COMPARATOR_DIRECTION 400
#define IDS_COMPARATOR_SIGN 401
#define IDS_COMPARATOR_PLUS 402
#define IDS_COMPARATOR_MINUS 406
#define IDS_COMPARATOR_PLUS_MINUS 407
#define IDS_ENABLE_TYPE_ENABLE 314
#define IDS_ENABLE_TYPE_DIRECTION 315
#define IDS_ENABLE_TYPE_CCW 316
#define IDS_ENABLE_TYPE_CW 317
#define IDS_ENABLE_TYPE_CW_CCW 318
#define IDS_STARTUP_DECELERATION 319
#define IDS_ENABLE_WARNING_TITLE 411
#define IDS_ENABLE_WARNING_PWM 412
#define IDS_VALUE_INACTIVE_STATE 559
#define IDS_VALUE_ACTIVE_STATE 560
#define IDS_STARTUP_ROTOR_POSITION 357
#define IDS_STARTUP_STALL_BEHAVIOR 410
#define IDS_SCALING_HAS_TO_CHANGE 592
#define IDS_SCALING_TEMPERATURE_AT 593
#define IDS_SCALING_ACCEPT 594
#define IDS_STARTUP_RANGE_CHECK_ERROR 681
#define IDS_STARTUP_ENABLED 10600
#define IDS_STARTUP_DISABLE_TO_CONTINUE 10601
#define IDS_STARTUP_WRITE_FAILED 10602
#define IDS_STARTUP_ENABLE_IO_FAILED 10603
// The value pages' sources in the order of their type combos (set value, current limit, offset).
#define IDS_VALUE_ANALOG_SET_VALUE 10640
#define IDS_VALUE_PWM_SET_VALUE 10641
#define IDS_VALUE_RC_SERVO_SET_VALUE 10642
#define IDS_VALUE_TWO_FIXED_SET_VALUES 10643
#define IDS_VALUE_FIXED_SET_VALUE 10644
#define IDS_VALUE_ANALOG_CURRENT_LIMIT 10645
#define IDS_VALUE_PWM_CURRENT_LIMIT 10646
#define IDS_VALUE_RC_SERVO_CURRENT_LIMIT 10647
#define IDS_VALUE_TWO_FIXED_CURRENT_LIMIT 10648
#define IDS_VALUE_FIXED_CURRENT_LIMIT 10649
#define IDS_VALUE_ANALOG_OFFSET 10650
#define IDS_VALUE_PWM_OFFSET 10651
#define IDS_VALUE_RC_SERVO_OFFSET 10652
#define IDS_VALUE_FIXED_OFFSET 10653
#define IDS_VALUE_ANALOG_RAMP 10654
#define IDS_VALUE_FIXED_RAMP 10655
#define IDS_VALUE_NO_RAMP 10656
// The fixed ramp's acceleration (its deceleration is IDS_STARTUP_DECELERATION).
#define IDS_STARTUP_ACCELERATION 10657
