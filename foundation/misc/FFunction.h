#pragma once
// Numeric function objects of one real variable: the evaluation interfaces, the linear
// function, and the sum/product and mapped compositions of other functions. Every query
// answers a status: 0 success (a finite bound), 1 no upper bound, 2 no lower bound,
// -1 failure. Components are shared by reference count and watched as dependents.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class FFunction : public FShared {
    LUMETRA_DECLARE_CLASS(FFunction, FShared)
public:
    enum Status : int32_t { kSuccess = 0, kNoUpperBound = 1, kNoLowerBound = 2, kFailure = -1 };
    // The out value of a missing bound.
    static constexpr double kUnbounded = 1.7976931348623157e308;

    CmObject* clone() const override { return new FFunction(*this); }
};

class FUnaryFunction : public FFunction {
    LUMETRA_DECLARE_CLASS(FUnaryFunction, FFunction)
public:
    virtual int32_t evaluate(double& y, double x) = 0;
    virtual int32_t getLowerBound(double& x) = 0;
    virtual int32_t getUpperBound(double& x) = 0;
};

class FUnaryBijectiveFunction : public FUnaryFunction {
    LUMETRA_DECLARE_CLASS(FUnaryBijectiveFunction, FUnaryFunction)
public:
    virtual int32_t evaluateInverse(double& x, double y) = 0;
    virtual int32_t getRangeLowerBound(double& y) = 0;
    virtual int32_t getRangeUpperBound(double& y) = 0;
    // The least and greatest value over [a, b], a not above b.
    virtual int32_t getMinimum(double& y, double a, double b) = 0;
    virtual int32_t getMaximum(double& y, double a, double b) = 0;
    virtual bool isIncreasing() = 0;
};

class FPointableFunction : public FUnaryBijectiveFunction {
    LUMETRA_DECLARE_CLASS(FPointableFunction, FUnaryBijectiveFunction)
public:
    // Passes the function through both points.
    virtual bool setFromPoints(double x1, double y1, double x2, double y2) = 0;
};

// f(x) = slope x + offset; a new one is the identity.
class FLinearFunction : public FPointableFunction {
    LUMETRA_DECLARE_CLASS(FLinearFunction, FPointableFunction)
public:
    FLinearFunction() = default;
    FLinearFunction(const FLinearFunction& other) = default;
    CmObject* clone() const override { return new FLinearFunction(*this); }

    int32_t evaluate(double& y, double x) override;
    int32_t getLowerBound(double& x) override;
    int32_t getUpperBound(double& x) override;
    int32_t evaluateInverse(double& x, double y) override;
    int32_t getRangeLowerBound(double& y) override;
    int32_t getRangeUpperBound(double& y) override;
    int32_t getMinimum(double& y, double a, double b) override;
    int32_t getMaximum(double& y, double a, double b) override;
    bool isIncreasing() override { return slope > 0; }
    bool setFromPoints(double x1, double y1, double x2, double y2) override;

    double slope = 1.0;
    double offset = 0.0;
};

// Holds one counted reference to a component and is its dependent while it holds it.
class FFunctionComponent {
public:
    FFunctionComponent() = default;
    FFunctionComponent(const FFunctionComponent&) = delete;
    FFunctionComponent& operator=(const FFunctionComponent&) = delete;

    void set(CmObject* owner, FUnaryFunction* function);
    void reset(CmObject* owner) { set(owner, nullptr); }
    FUnaryFunction* get() const { return function_; }

private:
    FUnaryFunction* function_ = nullptr;
};

// The sum (mode 0) or product (mode 1) of two functions over the intersection of their
// domains.
class FMixedUnaryFunction : public FUnaryFunction {
    LUMETRA_DECLARE_CLASS(FMixedUnaryFunction, FUnaryFunction)
public:
    enum Mode : int32_t { kSum = 0, kProduct = 1 };

    FMixedUnaryFunction() = default;
    // The copy holds counted references of its own to the same components.
    FMixedUnaryFunction(const FMixedUnaryFunction& other);
    ~FMixedUnaryFunction() override;
    CmObject* clone() const override { return new FMixedUnaryFunction(*this); }

    // Each takes a reference to the function (null drops the component).
    void setFirst(FUnaryFunction* function) { first_.set(this, function); }
    void setSecond(FUnaryFunction* function) { second_.set(this, function); }
    void setMode(int32_t mode) { mode_ = mode; }
    FUnaryFunction* getFirst() const { return first_.get(); }
    FUnaryFunction* getSecond() const { return second_.get(); }
    int32_t getMode() const { return mode_; }

    int32_t evaluate(double& y, double x) override;
    int32_t getLowerBound(double& x) override;
    int32_t getUpperBound(double& x) override;
    // A component changed: so did this function.
    void update(CmObject* sender, int32_t hint) override;

private:
    bool domainsOverlap();

    FFunctionComponent first_;
    FFunctionComponent second_;
    int32_t mode_ = kSum;
};

// y = output(function(input(x))); the domain is the function's carried back through the
// input map's inverse (which presumes a rising input map).
class FScaledUnaryFunction : public FUnaryFunction {
    LUMETRA_DECLARE_CLASS(FScaledUnaryFunction, FUnaryFunction)
public:
    FScaledUnaryFunction() = default;
    FScaledUnaryFunction(const FScaledUnaryFunction& other);
    ~FScaledUnaryFunction() override;
    CmObject* clone() const override { return new FScaledUnaryFunction(*this); }

    void setInputMap(FUnaryBijectiveFunction* map) { input_.set(this, map); }
    void setOutputMap(FUnaryFunction* map) { output_.set(this, map); }
    void setFunction(FUnaryFunction* function) { function_.set(this, function); }
    FUnaryBijectiveFunction* getInputMap() const;
    FUnaryFunction* getOutputMap() const { return output_.get(); }
    FUnaryFunction* getFunction() const { return function_.get(); }

    int32_t evaluate(double& y, double x) override;
    int32_t getLowerBound(double& x) override;
    int32_t getUpperBound(double& x) override;
    void update(CmObject* sender, int32_t hint) override;

private:
    int32_t bound(double& x, bool upper);

    FFunctionComponent input_;
    FFunctionComponent output_;
    FFunctionComponent function_;
};

} // namespace lumetra
