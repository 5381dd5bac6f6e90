/* Flash image type names and the checks that an image suits the controller,
 * made before an image is sent. */
#ifndef TIDECORE_DECODE_FLASH_IMAGE_H
#define TIDECORE_DECODE_FLASH_IMAGE_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/firmware_image_headers.h"

TIDECORE_BEGIN_DECLS

/* The name of a flash image type (the low byte of CODE): 1 "Manufacturing"
 * ... 21 "3rd Party Microcode", 128 "Zoning Exp Firmware"; other codes
 * "Unknown". */
TIDECORE_API const char *decod_getStringFlashImageType(uint32_t code);

/* The code of a flash image type name, compared ignoring case; 0x8055
 * "invalid flash image" for an unknown (or null) name. */
TIDECORE_API uint32_t decod_getFlashImageType(const char *text, uint8_t *code);

/* Whether a generic image header may be flashed: Product Type 4, 5 and 6
 * give 0; 3 gives 0 for FlashType 12 with Major 2, 0x8056 "the flash image
 * version is not supported" for FlashType 12 with another Major, else 0x8055;
 * 128 and 129 give 0 unless FlashType is 12; every other case (and null)
 * 0x8055. */
TIDECORE_API uint32_t decod_getStatusFlashImageType(const ImgHeader *header);

/* Whether a controller image suits the controller whose information records
 * of page 0 (PAGE0, product id P = u16 at byte 304) and page 1 (PAGE1, u32 at
 * bytes 68-71) are given, offsets from the records' tags. With F the family
 * (P with its low byte cleared), every rule must hold:
 *  - the header's signature is "CV";
 *  - F 0x8800: board code and header product id both 0x8870;
 *  - F 0x4300 to 0x4700: board code 0x8870 with a header product id of
 *    0x4300, 0x4400, 0x4500, 0x4600 or 0x4700, or else board code 0x5742
 *    with model code 0x5033;
 *  - F 0x4200: board code 0 or with 0x876 in its upper twelve bits, and a
 *    header product id that is not 0 equals P;
 *  - other families: a header product id that is not 0 equals P;
 *  - variant code 0x1033: the page-1 word is 70;
 *  - header byte 49 is 1 for P 0x45DB and 0 for every other product.
 * The families 0x88 and 0x43-0x47 name their images by the board's product
 * id, so the equal-product-id rule does not apply to them. Returns 0, or
 * 0x8055 "invalid flash image" (also for a null argument). */
TIDECORE_API uint32_t decod_getStatusFlashGVImageType(const GVImageHeader_t *header,
                                                      const uint8_t *page0, const uint8_t *page1);

TIDECORE_END_DECLS

#endif
