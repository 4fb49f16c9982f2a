// The models: codes, names and output counts.

#include <strings.h>

#include <cstring>

#include "device_internal.h"
#include "voq_records.h"

namespace {

// Keeps one table that ties each model code to its display name and output count, and answers
// lookups over it in both directions. Code lookups go through find, which yields a null pointer
// for an unknown code; the callers turn that into 0 outputs or the name UNKNOWN.
struct Model {
  int code;
  const char* name;
  int outputs;
};

constexpr Model kModels[] = {{VOQ_MODEL_VOQ02A, "VOQ02A", 2},
                             {VOQ_MODEL_VOQ04A, "VOQ04A", 4},
                             {VOQ_MODEL_VOQ08A, "VOQ08A", 8},
                             {VOQ_MODEL_ZUMATIC, "Zumatic", 16},
                             {VOQ_MODEL_VOQ16A, "VOQ16A", 16}};

const Model* find(int code) {
  for (const Model& model : kModels)
    if (model.code == code) return &model;
  return nullptr;
}

}  // namespace

// The comparison ignores case, so "zumatic" finds Zumatic. The name must not be null; one that
// matches no row gives 0.
int voq_model_code_of(const char* name) {
  for (const Model& model : kModels)
    if (strcasecmp(name, model.name) == 0) return model.code;
  return 0;
}

int voq_model_output_count(int model_code) {
  const Model* model = find(model_code);
  return model ? model->outputs : 0;
}

extern "C" void voq_model_name(char* destination, size_t capacity, int model_code) {
  const Model* model = find(model_code);
  std::strncpy(destination, model ? model->name : "UNKNOWN", capacity);
}
