# libFuzzer targets: one per parser that takes bytes from outside. Built only by clang with KORVEL_FUZZ=ON
# (the tree is then compiled with the fuzzer's coverage instrumentation); scripts/run-fuzz runs them.
#
# korvel_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
#   The program fuzz/<name> in the build tree, seeded from fuzz/corpus/<name>/ and from what the seed
#   writer (fuzz_seeds) generates into the build tree's fuzz/seeds/<name>/.
set(KORVEL_FUZZ_TARGETS "" CACHE INTERNAL "")
function(korvel_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM F_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
  korvel_add_program(${name} LAYER testing SOURCES ${F_SOURCES} LINKS ${F_LIBS}
    OPTIONS -fsanitize=fuzzer,address,undefined OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  # libFuzzer puts the C++ library in front of the shared sanitizer runtime, which must come first: the
  # C++ library is linked after everything else instead.
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -nostdlib++)
  target_link_libraries(${name} PRIVATE stdc++)
  # The texts of the utility library and the framework, as every module that builds them in has.
  korvel_add_resources(${name} ${CMAKE_CURRENT_LIST_DIR}/fuzz.rc
    HEADER ${CMAKE_SOURCE_DIR}/comm/framework/core/resources/framework_resource.h)
  set(KORVEL_FUZZ_TARGETS ${KORVEL_FUZZ_TARGETS} ${name} CACHE INTERNAL "")
endfunction()

korvel_add_fuzzer(fuzz_archive SOURCES targets/archive.cpp LIBS platform_archive)
korvel_add_fuzzer(fuzz_command_archive SOURCES targets/command_archive.cpp LIBS comm_framework)
korvel_add_fuzzer(fuzz_journal_xml SOURCES targets/journal_xml.cpp LIBS comm_framework)
korvel_add_fuzzer(fuzz_registry_hive SOURCES targets/registry_hive.cpp LIBS platform_registry)
korvel_add_fuzzer(fuzz_compound_file SOURCES targets/compound_file.cpp LIBS platform_storage)
korvel_add_fuzzer(fuzz_xml_parser SOURCES targets/xml_parser.cpp LIBS common)
korvel_add_fuzzer(fuzz_xxml_file SOURCES targets/xxml_file.cpp LIBS common)
korvel_add_fuzzer(fuzz_xml_win_parser SOURCES targets/xml_win_parser.cpp LIBS common_xmldom)
korvel_add_fuzzer(fuzz_language_pack SOURCES targets/language_pack.cpp LIBS platform_resources)
korvel_add_fuzzer(fuzz_hid_descriptor SOURCES targets/hid_descriptor.cpp LIBS comm_drivers_hid)
korvel_add_fuzzer(fuzz_mcp_bridge SOURCES targets/mcp_bridge.cpp LIBS comm_interface_manager)
korvel_add_fuzzer(fuzz_format SOURCES targets/format.cpp LIBS platform_text)
korvel_add_fuzzer(fuzz_ini_file SOURCES targets/ini_file.cpp LIBS dtm_vantra_support)
korvel_add_fuzzer(fuzz_base64 SOURCES targets/base64.cpp LIBS dtm_vantra_support)
korvel_add_fuzzer(fuzz_zip_extract SOURCES targets/zip_extract.cpp LIBS dtm_vantra_support)
korvel_add_fuzzer(fuzz_serial_v2_receive SOURCES targets/serial_v2_receive.cpp LIBS comm_protocols)
korvel_add_fuzzer(fuzz_parameter_records SOURCES targets/parameter_records.cpp LIBS dtm_vantra_parameters)
korvel_add_fuzzer(fuzz_ethercat_answer SOURCES targets/ethercat_answer.cpp LIBS comm_protocols_ethercat)
korvel_add_fuzzer(fuzz_serial_v1_receive SOURCES targets/serial_v1_receive.cpp LIBS comm_protocols_serial)
korvel_add_fuzzer(fuzz_serial_infoteam_receive SOURCES targets/serial_infoteam_receive.cpp LIBS comm_protocols_serial)
korvel_add_fuzzer(fuzz_canopen_answer SOURCES targets/canopen_answer.cpp LIBS comm_protocols_canopen)
korvel_add_fuzzer(fuzz_ethercat_mailbox SOURCES targets/ethercat_mailbox.cpp LIBS comm_protocols_ethercat)
korvel_add_fuzzer(fuzz_parameter_dictionary SOURCES targets/parameter_dictionary.cpp LIBS dtm_vantra_parameters)
korvel_add_fuzzer(fuzz_simulator_requests SOURCES targets/simulator_requests.cpp LIBS simulator_core)
korvel_add_fuzzer(fuzz_simulation_file_text SOURCES targets/simulation_file_text.cpp LIBS simulator_core)
korvel_add_fuzzer(fuzz_device_description SOURCES targets/device_description.cpp LIBS dtm_vantra_description)
korvel_add_fuzzer(fuzz_picture_decode SOURCES targets/picture_decode.cpp LIBS dtm_vantra_support_ui)
korvel_add_fuzzer(fuzz_device_gateway_v2_answer SOURCES targets/device_gateway_v2_answer.cpp
  LIBS comm_device_gateways)
korvel_add_fuzzer(fuzz_recorder_image SOURCES targets/recorder_image.cpp LIBS dtm_vantra_description)
korvel_add_fuzzer(fuzz_recorder_buffer SOURCES targets/recorder_buffer.cpp LIBS controls_recorder)
if(TARGET fuzz_recorder_buffer)
  target_compile_definitions(fuzz_recorder_buffer PRIVATE
    REFERENCE_DICTIONARY_IMAGE="${CMAKE_SOURCE_DIR}/testing/data/vantra/reference_description.dictionary.image")
endif()
korvel_add_fuzzer(fuzz_recorded_data_import SOURCES targets/recorded_data_import.cpp LIBS dtm_vantra_recorded_data)
if(TARGET fuzz_recorded_data_import)
  target_compile_definitions(fuzz_recorded_data_import PRIVATE
    REFERENCE_DICTIONARY_IMAGE="${CMAKE_SOURCE_DIR}/testing/data/vantra/reference_description.dictionary.image"
    REFERENCE_RECORDER_IMAGES="${CMAKE_SOURCE_DIR}/testing/data/vantra/reference_description.recorders.image")
endif()
korvel_add_fuzzer(fuzz_device_sections SOURCES targets/device_sections.cpp LIBS dtm_vantra_description)
korvel_add_fuzzer(fuzz_device_gateway_serial_answer SOURCES targets/device_gateway_serial_answer.cpp
  LIBS comm_device_gateways)
korvel_add_fuzzer(fuzz_device_gateway_ethercat_answer SOURCES targets/device_gateway_ethercat_answer.cpp
  LIBS comm_device_gateways)
korvel_add_fuzzer(fuzz_variable_info SOURCES targets/variable_info.cpp LIBS comm_family_gateways)
korvel_add_fuzzer(fuzz_fdt_documents SOURCES targets/fdt_documents.cpp LIBS fdt_documents)
korvel_add_fuzzer(fuzz_dtm_status_image SOURCES targets/dtm_status_image.cpp LIBS dtm_vantra_description)
korvel_add_fuzzer(fuzz_dtm_vantra_configuration SOURCES targets/dtm_vantra_configuration.cpp
  LIBS dtm_vantra_core dtm_vantra_views_device)
korvel_add_fuzzer(fuzz_firmware_package SOURCES targets/firmware_package.cpp LIBS dtm_vantra_firmware dtm_vantra_core)
korvel_add_fuzzer(fuzz_parameter_filter_file SOURCES targets/parameter_filter_file.cpp LIBS dtm_vantra_views_device)
korvel_add_fuzzer(fuzz_dtm_invoke_command SOURCES targets/dtm_invoke_command.cpp
  LIBS dtm_vantra_core testing_parent_channel)
korvel_add_fuzzer(fuzz_exchange_text SOURCES targets/exchange_text.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_object_entry SOURCES targets/object_entry.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_fdt_archive SOURCES targets/fdt_archive.cpp LIBS fdt_documents)
korvel_add_fuzzer(fuzz_settings_file SOURCES targets/settings_file.cpp LIBS frame_options)
korvel_add_fuzzer(fuzz_firmware_pool_settings SOURCES targets/firmware_pool_settings.cpp
  LIBS frame_shell_pool frame_options)
korvel_add_fuzzer(fuzz_dcf_file SOURCES targets/dcf_file.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_xdc_file SOURCES targets/xdc_file.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_esi_file SOURCES targets/esi_file.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_lrp_file SOURCES targets/lrp_file.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_profile_container_file SOURCES targets/profile_container_file.cpp LIBS dtm_vantra_exchange)
korvel_add_fuzzer(fuzz_fdt_functions SOURCES targets/fdt_functions.cpp LIBS fdt_wrappers)
korvel_add_fuzzer(fuzz_network_items SOURCES targets/network_items.cpp LIBS fdt_items testing_fake_frame)
korvel_add_fuzzer(fuzz_dtm_documents SOURCES targets/dtm_documents.cpp LIBS dtm_core)
korvel_add_fuzzer(fuzz_dtm_configuration SOURCES targets/dtm_configuration.cpp LIBS dtm_trennick_impl dtm_saldrow_impl
  platform_storage)
korvel_add_fuzzer(fuzz_device_status SOURCES targets/device_status.cpp LIBS frame_hosting)
korvel_add_fuzzer(fuzz_frame_names SOURCES targets/frame_names.cpp LIBS frame_shell)
korvel_add_fuzzer(fuzz_controls_parameter_images SOURCES targets/controls_parameter_images.cpp LIBS controls_framework)
korvel_add_fuzzer(fuzz_parameter_filter_xml SOURCES targets/parameter_filter_xml.cpp
  LIBS controls_dictionary testing_parameter_fixture)
korvel_add_fuzzer(fuzz_frame_help SOURCES targets/frame_help.cpp LIBS frame_shell)
korvel_add_fuzzer(fuzz_wiring_mapping SOURCES targets/wiring_mapping.cpp LIBS dtm_vantra_views_device)
korvel_add_fuzzer(fuzz_controller_identity SOURCES targets/controller_identity.cpp LIBS frame_hosting)
korvel_add_fuzzer(fuzz_scan_settings SOURCES targets/scan_settings.cpp LIBS dtm_core_scanning)
korvel_add_fuzzer(fuzz_chart_series SOURCES targets/chart_series.cpp LIBS controls_chart)
korvel_add_fuzzer(fuzz_ui_schema_documents SOURCES targets/ui_schema_documents.cpp LIBS controls_schema)
korvel_add_fuzzer(fuzz_configuration_summary_tooltip SOURCES targets/configuration_summary_tooltip.cpp
  LIBS controls_schema)
korvel_add_fuzzer(fuzz_properties_topic SOURCES targets/properties_topic.cpp LIBS dtm_vantra_views_properties)
korvel_add_fuzzer(fuzz_flash_image SOURCES targets/flash_image.cpp LIBS dtm_vantra_firmware)
korvel_add_fuzzer(fuzz_stm32_answers SOURCES targets/stm32_answers.cpp LIBS dtm_vantra_firmware testing_stm32_bootloader)
korvel_add_fuzzer(fuzz_tuning_recording SOURCES targets/tuning_recording.cpp LIBS dtm_vantra_tuning_ui)

# Seeds that are easier to write with the code than to keep as files: binary formats produced by the
# writers of the same tree (so they follow format changes) and the large hostile inputs.
korvel_add_program(fuzz_seeds LAYER testing SOURCES ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_seeds.cpp
  LINKS comm_framework platform_storage platform_resources_compiler PkgConfig::KORVEL_MINIZIP testing_exchange
        testing_firmware_package testing_parameter_fixture testing_flash_image
  RESOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz.rc
  RESOURCE_HEADER ${CMAKE_SOURCE_DIR}/comm/framework/core/resources/framework_resource.h
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
target_include_directories(fuzz_seeds PRIVATE ${CMAKE_CURRENT_LIST_DIR})
file(GLOB _fdt_seed_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fdt/documents/tests/data/*
     ${CMAKE_SOURCE_DIR}/fdt/documents/tests/data/golden/* ${CMAKE_SOURCE_DIR}/fdt/wrappers/tests/data/*
     ${CMAKE_SOURCE_DIR}/fdt/items/tests/data/*)
file(GLOB _exchange_seed_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/testing/data/exchange/*
     ${CMAKE_SOURCE_DIR}/testing/data/vantra/filters/*.obf)
file(GLOB _schema_seed_files LIST_DIRECTORIES false CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/vantracontrols/schema/*.ui ${CMAKE_SOURCE_DIR}/resources/vantracontrols/schema/*.ac)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/fuzz/seeds/.written
  COMMAND fuzz_seeds ${CMAKE_BINARY_DIR}/fuzz/seeds ${CMAKE_SOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/fuzz/seeds/.written
  DEPENDS fuzz_seeds ${CMAKE_SOURCE_DIR}/platform/resources/tests/modules/alpha.rc
          ${CMAKE_SOURCE_DIR}/platform/resources/tests/modules/alpha_de.rc
          ${CMAKE_SOURCE_DIR}/platform/resources/tests/modules/beta.rc
          ${CMAKE_SOURCE_DIR}/comm/framework/core/resources/framework.rc ${_fdt_seed_files} ${_exchange_seed_files}
          ${_schema_seed_files}
          ${CMAKE_SOURCE_DIR}/testing/data/vantra/device_status.hex
  COMMENT "Writing the generated fuzz seeds"
  VERBATIM)
add_custom_target(fuzz_seed_files ALL DEPENDS ${CMAKE_BINARY_DIR}/fuzz/seeds/.written)

# The list scripts/run-fuzz runs: every korvel_add_fuzzer above this line (one declared below is not run).
string(REPLACE ";" "\n" _list "${KORVEL_FUZZ_TARGETS}")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${_list}\n")
