# The box's USB IDs as build settings (-DVOQ_USB_VENDOR_ID=0x....). Their
# defaults are those of device/include/voq_usb_ids.h; the values set here
# reach the code (compile definitions of voq_device) and the udev rule alike.
# VOQ_USB_<name>_HEX holds each as four lower-case hex digits, as udev
# writes them.

file(STRINGS ${PROJECT_SOURCE_DIR}/device/include/voq_usb_ids.h voq_usb_id_lines REGEX "^#define VOQ_USB_")

foreach(name VENDOR_ID APPLICATION_PRODUCT_ID BOOTLOADER_PRODUCT_ID)
  set(default "")
  foreach(line ${voq_usb_id_lines})
    if(line MATCHES "^#define VOQ_USB_${name} (0x[0-9A-Fa-f]+)$")
      set(default ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT default)
    message(FATAL_ERROR "device/include/voq_usb_ids.h defines no VOQ_USB_${name}")
  endif()
  set(VOQ_USB_${name} ${default} CACHE STRING "USB ID of the box (VOQ_USB_${name} of voq_usb_ids.h)")

  math(EXPR value "${VOQ_USB_${name}}")
  if(value LESS 0 OR value GREATER 65535)
    message(FATAL_ERROR "VOQ_USB_${name} is ${VOQ_USB_${name}}, not a 16-bit USB ID")
  endif()
  math(EXPR hex "${value} + 65536" OUTPUT_FORMAT HEXADECIMAL)
  string(TOLOWER ${hex} hex)
  string(SUBSTRING ${hex} 3 4 VOQ_USB_${name}_HEX)
endforeach()
