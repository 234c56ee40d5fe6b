# How a firmware image is built: each C file compiled by sdcc into an object, the objects linked
# into an Intel HEX image. The firmware's own build uses it, and so do the tests that build
# altered copies of the firmware (tests/firmware/mutants/).

set(FX2_FIRMWARE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The memory map comes from protocol/state_layout.h, which the host's simulator reads as well.
set(FX2_STATE_LAYOUT ${PROJECT_SOURCE_DIR}/protocol/state_layout.h)
file(STRINGS ${FX2_STATE_LAYOUT} fx2_state_layout
     REGEX "^#define STATE_(ADDRESS|RAM_END|STRINGS_ADDRESS) ")
foreach(line IN LISTS fx2_state_layout)
  string(REGEX MATCH "^#define (STATE_[A-Z_]+) (0x[0-9A-Fa-f]+)" matched "${line}")
  set(FX2_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
if(NOT FX2_STATE_ADDRESS OR NOT FX2_STATE_RAM_END OR NOT FX2_STATE_STRINGS_ADDRESS)
  message(FATAL_ERROR "state_layout.h: STATE_ADDRESS, STATE_RAM_END or STATE_STRINGS_ADDRESS not found")
endif()

# Everything stays in the on-chip RAM of the 8 KB parts, which ends at STATE_RAM_END - 1 (0x1FFF):
# code from 0x0000 up to FX2_FIRMWARE_CODE_SIZE, then sdcc's data, then the settings' strings and
# the state block up to the end. --code-size is the image-size check: the linker refuses an
# image with more code.
set(FX2_FIRMWARE_CODE_SIZE 0x1800)
math(EXPR fx2_xram_size "${FX2_STATE_STRINGS_ADDRESS} - ${FX2_FIRMWARE_CODE_SIZE}"
     OUTPUT_FORMAT HEXADECIMAL)
if(fx2_xram_size LESS_EQUAL 0)
  message(FATAL_ERROR "the firmware's code reaches into its state block")
endif()

# The board's protocol is shared with the host side: protocol/ is found from the source root.
set(FX2_SDCC_FLAGS -mmcs51 --std-c11 --opt-code-size -I${PROJECT_SOURCE_DIR})
set(FX2_SDCC_LINK_FLAGS --code-size ${FX2_FIRMWARE_CODE_SIZE} --xram-loc ${FX2_FIRMWARE_CODE_SIZE}
                        --xram-size ${fx2_xram_size} --iram-size 256)

set(FX2_FIRMWARE_SOURCES main.c ports.c descriptors.c setup_requests.c renumeration.c i2c.c eeprom.c
                         eeprom_requests.c settings.c)
# The interrupt-driven variant (a test build): its own main and the USB interrupt's jump table in
# place of main.c, the rest shared. The jump table starts a page of its own: the chip keeps the
# high byte of the jump at 0x0043 and puts the source's offset into the low one.
set(FX2_FIRMWARE_INTERRUPT_SOURCES interrupt_main.c usb_autovectors.c)
set(FX2_FIRMWARE_INTERRUPT_LINK_FLAGS -Wl-bUSB_AUTOVECTORS=0x1700)
# The second-stage loader: its own main in place of main.c, the rest shared.
set(FX2_LOADER_SOURCES loader_main.c)
# The test build (FX2_TEST_BUILD) answers test requests beside the board's own: test_requests.h.
set(FX2_FIRMWARE_TEST_SOURCES test_requests.c)
set(FX2_FIRMWARE_TEST_FLAGS -DFX2_TEST_BUILD)
set(FX2_FIRMWARE_HEADERS
    ${FX2_FIRMWARE_DIR}/fx2_registers.h ${FX2_STATE_LAYOUT}
    ${FX2_FIRMWARE_DIR}/ports.h ${FX2_FIRMWARE_DIR}/descriptors.h
    ${FX2_FIRMWARE_DIR}/setup_requests.h ${FX2_FIRMWARE_DIR}/test_requests.h
    ${FX2_FIRMWARE_DIR}/renumeration.h ${FX2_FIRMWARE_DIR}/usb_autovectors.h
    ${FX2_FIRMWARE_DIR}/i2c.h ${FX2_FIRMWARE_DIR}/eeprom.h ${FX2_FIRMWARE_DIR}/eeprom_requests.h
    ${FX2_FIRMWARE_DIR}/settings.h
    ${PROJECT_SOURCE_DIR}/protocol/board_protocol.h ${PROJECT_SOURCE_DIR}/protocol/mode_word.h
    ${PROJECT_SOURCE_DIR}/protocol/eeprom_protocol.h ${PROJECT_SOURCE_DIR}/protocol/boot_image.h
    ${PROJECT_SOURCE_DIR}/protocol/settings_block.h)

# Compiles source (a C file of the firmware, or an altered copy of one) into object, with any
# further sdcc flags after them (FX2_FIRMWARE_TEST_FLAGS for the test build). Headers are taken
# from firmware/ whatever folder the source is in.
function(fx2_firmware_object source object)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${FX2_SDCC} ${FX2_SDCC_FLAGS} ${ARGN} -I${FX2_FIRMWARE_DIR} -c ${source} -o ${object}
    DEPENDS ${source} ${FX2_FIRMWARE_HEADERS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "sdcc ${source}"
    VERBATIM)
endfunction()

# Links the objects (main.rel first: its start-up code must come first) into image; further link
# flags may come before them.
function(fx2_firmware_link image)
  set(objects ${ARGN})
  list(FILTER objects INCLUDE REGEX "\\.rel$")
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${FX2_SDCC} ${FX2_SDCC_FLAGS} ${FX2_SDCC_LINK_FLAGS} ${ARGN} -o ${image}
    DEPENDS ${objects}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Linking ${image}"
    VERBATIM)
endfunction()

# Writes DIR/FILE, a copy of firmware/FILE with the replacements the caller has set in
# fx2_from_1 and fx2_to_1 up to fx2_from_COUNT and fx2_to_COUNT (variables, so that code with
# semicolons passes whole; each FROM must appear in the file, or configuring stops), and, unless
# IMAGE is empty, builds IMAGE from the test build's objects with that copy in place of FILE's
# (or, with fx2_variant set to "interrupts", from the interrupt-driven variant's).
# The copy is rewritten only when it changes, so that an unchanged one is not built again.
function(fx2_firmware_altered_image dir file count image)
  set(source ${FX2_FIRMWARE_DIR}/${file})
  file(READ ${source} text)
  foreach(i RANGE 1 ${count})
    string(FIND "${text}" "${fx2_from_${i}}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${dir}: firmware/${file} no longer holds\n${fx2_from_${i}}")
    endif()
    string(REPLACE "${fx2_from_${i}}" "${fx2_to_${i}}" text "${text}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  set(altered ${dir}/${file})
  set(before "")
  if(EXISTS ${altered})
    file(READ ${altered} before)
  endif()
  if(NOT before STREQUAL text)
    file(WRITE ${altered} "${text}")
  endif()
  if(image STREQUAL "")
    return()
  endif()
  get_filename_component(stem ${file} NAME_WE)
  if(fx2_variant STREQUAL "interrupts")
    set(objects ${FX2_FIRMWARE_INTERRUPT_OBJECTS})
    set(flags "")
    set(link_flags ${FX2_FIRMWARE_INTERRUPT_LINK_FLAGS})
  else()
    set(objects ${FX2_FIRMWARE_TEST_OBJECTS})
    set(flags ${FX2_FIRMWARE_TEST_FLAGS})
    set(link_flags "")
  endif()
  list(TRANSFORM objects REPLACE "^.*/${stem}\\.rel$" "${dir}/${stem}.rel")
  fx2_firmware_object(${altered} ${dir}/${stem}.rel ${flags})
  fx2_firmware_link(${image} ${link_flags} ${objects})
endfunction()
