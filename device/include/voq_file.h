#pragma once
/* Settings files (.voq): ini-style text with the sections version, control,
 * setup, inputs, presets and calibration in this order, each but version
 * after a comment block that lists its keys and legal values.
 *
 * Format 5 is written; formats 3, 4 and 5 are read. A file of another model
 * is converted on loading: the sub output of the setup and the outputs of the
 * calibration move to the outputs that carry the same channels on the model
 * being edited.
 *
 * Writers append one whole section to an open file or nothing at all; they
 * return VOQ_OK, VOQ_NO_MEMORY when no dictionary can be created, another
 * non-zero value when a key cannot be stored (a list too long, a value
 * without a word), VOQ_BAD_ARGUMENT for a null pointer. The save_ writers
 * normalise a copy of the record first; the write_ writers take a record
 * that is already normalised. voq_config_save_file writes a whole file the
 * safe way and is what a program's Save runs.
 *
 * Loaders parse the file, fill the record with the model's defaults, read
 * the keys of the file's format, convert from the file's model, normalise
 * and, when anything had to be replaced (a number outside its field's range
 * too), print the section's warning on standard error: under its two lines
 * the replaced values, each with its key (and item of a list), the text the
 * file holds and the value used as Save writes it; five per section, then
 * how many more. They return VOQ_OK when the record holds the section,
 * else VOQ_FAILED: the record then holds partial data that must not be used.
 * A section they cannot use is refused with the reason, in the same layout:
 * "Error: the file has no ... section.", or its two lines ("Invalid
 * settings found in the ... section." and "The section cannot be used.")
 * and under them each mandatory key that stopped it, with the text the file
 * holds or that it is missing. A file of an unknown model or format (which
 * voq_config_read_version tells) fails without a message.
 * The calibration loader also holds the equaliser-on gain of a format 5
 * file to -6..+6 dB, the range of the programs' controls.
 *
 * Readers and loaders read the file once, from the regular file they
 * opened (links are followed), and never more than VOQ_FILE_MAX_BYTES: a
 * FIFO, a device or a folder fails at once with "Error: the file is not a
 * regular file.", a larger file by its size with "Error: the file is too
 * large (over 1 MB).", one of more entries than VOQ_FILE_MAX_ENTRIES with
 * "Error: the file holds more than 65536 settings.", each before "Error:
 * could not load config file.".
 * Each path function reads and parses its file anew; a program that takes
 * several sections of one file reads it once with voq_config_file_read and
 * hands the parsed file to the voq_config_file_ functions, so that every
 * section comes from the same bytes. */

#include <stdio.h>

#include "base/ini_file.h"
#include "voq_records.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VOQ_FILE_FORMAT = 5,        /* the format written */
  VOQ_FILE_FORMAT_OLDEST = 3, /* the oldest format read */
  /* The largest file read, in bytes and in keys and sections: over twenty
   * times the largest a program writes (37 KB, 512 entries). */
  VOQ_FILE_MAX_BYTES = 1 << 20,
  VOQ_FILE_MAX_ENTRIES = 1 << 16
};

/* ---- Writing */

int voq_config_write_version(FILE* file, int model_code);
int voq_config_save_control(const voq_control* control, FILE* file);
int voq_config_save_setup(const voq_setup* setup, FILE* file, int model_code);
int voq_config_save_inputs(const voq_inputs* inputs, FILE* file, int model_code);
int voq_config_save_presets(const voq_presets* presets, FILE* file);
int voq_config_save_calibration(const voq_calibration* calibration, FILE* file);

int voq_config_write_control(const voq_control* control, FILE* file);
int voq_config_write_setup(const voq_setup* setup, FILE* file);
/* The model code picks the HDMI modes listed in the comment block. */
int voq_config_write_inputs(const voq_inputs* inputs, FILE* file, int model_code);
int voq_config_write_presets(const voq_presets* presets, FILE* file);
int voq_config_write_calibration(const voq_calibration* calibration, FILE* file);

/* Writes every section for the model into a temporary file beside path and
 * renames it over path only when all six sections were written and the file
 * was closed without error; otherwise the temporary file is removed and an
 * existing file at path stays as it was. VOQ_OK, the first failing
 * writer's result, or VOQ_FAILED when the file cannot be created or
 * committed. */
int voq_config_save_file(const char* path, int model_code, const voq_control* control, const voq_setup* setup,
                         const voq_inputs* inputs, const voq_presets* presets,
                         const voq_calibration* calibration);

/* ---- Reading */

/* Every message the readers and loaders print on standard error (the
 * parser's complaints with the file's line, refusals, the warnings of
 * replaced values) also goes, as one text per message, to the sink set on
 * the calling thread; null sets none. */
typedef void (*voq_config_message_sink)(void* context, const char* text);
void voq_config_set_message_sink(voq_config_message_sink sink, void* context);

/* The file's format number (0 when absent) and model code. A missing model
 * with a missing or zero format gives 4096. VOQ_FAILED, after "Error: could
 * not load config file.", when the file cannot be parsed; after "Error: the
 * file has no version section." for a file without one (an empty file);
 * and without a message when the model name is not known (model_code is
 * then 0). */
int voq_config_read_version(int* file_format, int* model_code, const char* path);

/* The loudspeaker format index the file's setup names, as written, before
 * any normalisation for a model: VOQ_OK with 0..83, VOQ_FAILED when the file
 * cannot be parsed or names no known format. A program checks it against
 * its model with voq_speaker_format_supported before applying the setup,
 * because the loaded setup holds a format the model allows. */
int voq_config_read_speaker_fmt(int* speaker_fmt, const char* path);

int voq_config_load_control(voq_control* control, const char* path);
int voq_config_load_setup(voq_setup* setup, const char* path, int model_code);
int voq_config_load_inputs(voq_inputs* inputs, const char* path, int model_code);
int voq_config_load_presets(voq_presets* presets, const char* path);
int voq_config_load_calibration(voq_calibration* calibration, const char* path, int model_code);

/* The file at path read once and parsed, for the functions below (free it
 * with base_ini_free); null after the messages of a file that cannot be
 * read or parsed, as the path functions print them. */
base_ini_file* voq_config_file_read(const char* path);

/* The functions above on a parsed file: a settings file, or the settings
 * sections of another file in its form. A null file fails as a file that
 * cannot be parsed, without a message. */
int voq_config_file_read_version(int* file_format, int* model_code, const base_ini_file* file);
int voq_config_file_read_speaker_fmt(int* speaker_fmt, const base_ini_file* file);
int voq_config_file_load_control(voq_control* control, const base_ini_file* file);
int voq_config_file_load_setup(voq_setup* setup, const base_ini_file* file, int model_code);
int voq_config_file_load_inputs(voq_inputs* inputs, const base_ini_file* file, int model_code);
int voq_config_file_load_presets(voq_presets* presets, const base_ini_file* file);
int voq_config_file_load_calibration(voq_calibration* calibration, const base_ini_file* file, int model_code);

/* Readers of one section in one file format: they store what the keys hold
 * over what the record holds, without normalising. VOQ_OK when every
 * mandatory key was valid; VOQ_FAILED when one was not (refused with the
 * reason, as the loaders refuse) or the file cannot be parsed. */
int voq_config_read_control_v3(voq_control* control, const char* path);
int voq_config_read_control_v4(voq_control* control, const char* path);
int voq_config_read_control_v5(voq_control* control, const char* path);
int voq_config_read_setup_v3(voq_setup* setup, const char* path);
int voq_config_read_setup_v4(voq_setup* setup, const char* path);
int voq_config_read_setup_v5(voq_setup* setup, const char* path);
int voq_config_read_inputs_v3(voq_inputs* inputs, const char* path);
int voq_config_read_inputs_v4(voq_inputs* inputs, const char* path);
int voq_config_read_inputs_v5(voq_inputs* inputs, const char* path);
int voq_config_read_presets_v3(voq_presets* presets, const char* path);
int voq_config_read_presets_v4(voq_presets* presets, const char* path);
int voq_config_read_presets_v5(voq_presets* presets, const char* path);
int voq_config_read_calibration_v3(voq_calibration* calibration, const char* path);
int voq_config_read_calibration_v4(voq_calibration* calibration, const char* path);
int voq_config_read_calibration_v5(voq_calibration* calibration, const char* path);

#ifdef __cplusplus
}
#endif
