/* The text encodings of the settings files: the block encoding of texts and
 * text files (the form in which the user database keeps its password
 * texts) and base64.
 *
 * The block encoding is an encoding, not a protection: its 8-byte block
 * transform leaves every block as it is (the key takes no part), so anyone
 * who reads an encoded text reads the text. It is kept because stored files
 * are in this form; where it guards a secret, real protection has to be put
 * on top of it.
 *
 * An encoded text holds each byte of the data, padded with zero bytes to a
 * multiple of 8, as three decimal digits ("%03d"). An encoded file holds
 * the data in blocks of 8 bytes; a last, partial block is closed by the byte
 * 0xFF (the rest of it zero), and a byte 0xFF in the source ends the text. */
#ifndef TIDECORE_TEXT_ENCODING_H
#define TIDECORE_TEXT_ENCODING_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define TEXT_ENCODING_BLOCK_SIZE 8u
#define BASE64_RC_BUFFER_TOO_SMALL 42u
#define BASE64_RC_INVALID_CHARACTER 44u

/* Encodes TEXT into ENCODED (CAPACITY bytes, with a terminator): 0; 263
 * when three times the padded length is not below CAPACITY (a capacity of
 * 97 takes texts of up to 31 characters); 257 without memory; 0x402 for a
 * null argument. KEY (up to 7 characters) takes no part. */
TIDECORE_API uint32_t encryptString(const char *text, char *encoded, uint32_t capacity, const char *key);

/* Decodes ENCODED into DATA (CAPACITY bytes, all zeroed first): each group
 * of three digits becomes one byte. 0; 263 when ENCODED is longer than three
 * times CAPACITY; 0x402 for a null argument or a group that is not three
 * digits of at most 255. */
TIDECORE_API uint32_t decryptString(const char *encoded, char *data, uint32_t capacity, const char *key);

/* The block transform of each complete 8-byte block within LENGTH bytes. */
TIDECORE_API void processString(char *buffer, uint32_t length);

/* The block transform of one 8-byte block. */
TIDECORE_API void processEightByteFile(unsigned char *block);

/* Encodes the file SOURCE into TARGET (replaced), or back: 0; 259 when a
 * file cannot be opened; 257 when a write falls short. TARGET is flushed to
 * disk. */
TIDECORE_API uint32_t encryptTextFile(const char *source, const char *target, const char *key);
TIDECORE_API uint32_t decryptTextFile(const char *source, const char *target, const char *key);

/* Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of DATA into OUT:
 * 0 with the number of characters in *OUTLENGTH (no terminator is written);
 * 42 with the size needed (four characters per started group of three
 * bytes, plus one) in *OUTLENGTH when OUT is null or CAPACITY below that;
 * 0x402 for a null OUTLENGTH, or null DATA with a length. */
TIDECORE_API uint32_t base64_encode(unsigned char *out, size_t capacity, size_t *outLength,
                                    const unsigned char *data, size_t dataLength);

/* Decodes base64 TEXT into OUT: 0 with the byte count in *OUTLENGTH; 44 for
 * a character outside the alphabet, a blank inside a line, more than two
 * "=" or a character after "="; 42 with the size needed in *OUTLENGTH when
 * OUT is null or CAPACITY below it. Line breaks ("\n", "\r\n") may end a
 * line, after blanks. 0x402 for a null OUTLENGTH, or null TEXT with a
 * length. */
TIDECORE_API uint32_t base64_decode(unsigned char *out, size_t capacity, size_t *outLength,
                                    const unsigned char *text, size_t textLength);

TIDECORE_END_DECLS

#endif
