#pragma once

// The mapping between an axis value and the value that the plot surface
// scales linearly onto the axis. Each operation maps n elements of in into
// out (which may be the same array); n of 0 or less does nothing.
class AxisTransformation {
 public:
  virtual ~AxisTransformation() = default;
  virtual void transform(const float* in, float* out, int n) const = 0;
  virtual void inverseTransform(const float* in, float* out, int n) const = 0;
  virtual void transform(const double* in, double* out, int n) const = 0;
  virtual void inverseTransform(const double* in, double* out, int n) const = 0;
};

// A logarithmic axis: the natural logarithm, and the exponential back, in
// the precision of the arrays.
class LogTransformation final : public AxisTransformation {
 public:
  void transform(const float* in, float* out, int n) const override;
  void inverseTransform(const float* in, float* out, int n) const override;
  void transform(const double* in, double* out, int n) const override;
  void inverseTransform(const double* in, double* out, int n) const override;
};
