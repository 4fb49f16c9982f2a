#pragma once
/* USB identity of the box: one vendor ID, and one product ID for each of its
 * two personalities. The values are placeholders until the maker's own are
 * known. Each is a CMake setting of the same name whose default is read from
 * here (cmake -DVOQ_USB_VENDOR_ID=0x....); the build passes it to the code
 * and writes it into the udev rule. */

#ifndef VOQ_USB_VENDOR_ID
#define VOQ_USB_VENDOR_ID 0x1209
#endif

/* The running firmware, which answers parameter requests. */
#ifndef VOQ_USB_APPLICATION_PRODUCT_ID
#define VOQ_USB_APPLICATION_PRODUCT_ID 0x0001
#endif

/* The bootloader, which only flashes. */
#ifndef VOQ_USB_BOOTLOADER_PRODUCT_ID
#define VOQ_USB_BOOTLOADER_PRODUCT_ID 0x0002
#endif
