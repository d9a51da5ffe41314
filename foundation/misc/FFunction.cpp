#include "foundation/misc/FFunction.h"

#include <algorithm>
#include <cmath>

#include "foundation/object/FClass.h"

namespace lumetra {

// ---------------------------------------------------------------- linear

int32_t FLinearFunction::evaluate(double& y, double x)
{
    y = std::fma(slope, x, offset);
    return kSuccess;
}

int32_t FLinearFunction::getLowerBound(double& x)
{
    x = -kUnbounded;
    return kNoLowerBound;
}

int32_t FLinearFunction::getUpperBound(double& x)
{
    x = kUnbounded;
    return kNoUpperBound;
}

int32_t FLinearFunction::evaluateInverse(double& x, double y)
{
    if (slope == 0) {
        x = 0.0;
        return kSuccess;
    }
    const double inverse = 1 / slope;
    x = std::fma(-1 / slope, offset, inverse * y);
    return kSuccess;
}

int32_t FLinearFunction::getRangeLowerBound(double& y)
{
    if (slope == 0) {
        y = offset;
        return kSuccess;
    }
    y = -kUnbounded;
    return kNoLowerBound;
}

int32_t FLinearFunction::getRangeUpperBound(double& y)
{
    if (slope == 0) {
        y = offset;
        return kSuccess;
    }
    y = kUnbounded;
    return kNoUpperBound;
}

int32_t FLinearFunction::getMinimum(double& y, double a, double b) { return evaluate(y, slope > 0 ? a : b); }

int32_t FLinearFunction::getMaximum(double& y, double a, double b) { return evaluate(y, slope >= 0 ? b : a); }

bool FLinearFunction::setFromPoints(double x1, double y1, double x2, double y2)
{
    slope = (y2 - y1) / (x2 - x1);
    offset = y1 - slope * x1;
    return true;
}

// ---------------------------------------------------------------- components

void FFunctionComponent::set(CmObject* owner, FUnaryFunction* function)
{
    if (function == function_)
        return;
    if (function) {
        function->retain();
        function->addDependent(owner);
    }
    if (function_) {
        function_->removeDependent(owner);
        function_->release();
    }
    function_ = function;
}

// ---------------------------------------------------------------- mixed

FMixedUnaryFunction::FMixedUnaryFunction(const FMixedUnaryFunction& other)
    : FUnaryFunction(other), mode_(other.mode_)
{
    first_.set(this, other.first_.get());
    second_.set(this, other.second_.get());
}

FMixedUnaryFunction::~FMixedUnaryFunction()
{
    first_.reset(this);
    second_.reset(this);
}

void FMixedUnaryFunction::update(CmObject* sender, int32_t hint)
{
    if (sender == first_.get() || sender == second_.get())
        changed(hint);
}

int32_t FMixedUnaryFunction::evaluate(double& y, double x)
{
    y = 0.0;
    FUnaryFunction* f = first_.get();
    FUnaryFunction* g = second_.get();
    if (!f || !g)
        return kFailure;
    double fx = 0, gx = 0;
    if (f->evaluate(fx, x) < 0 || g->evaluate(gx, x) < 0)
        return kFailure;
    if (mode_ == kSum)
        y = fx + gx;
    else if (mode_ == kProduct)
        y = fx * gx;
    return kSuccess;
}

bool FMixedUnaryFunction::domainsOverlap()
{
    FUnaryFunction* f = first_.get();
    FUnaryFunction* g = second_.get();
    if (!f || !g || (mode_ != kSum && mode_ != kProduct))
        return false;
    double fLow, fHigh, gLow, gHigh;
    if (f->getLowerBound(fLow) < 0 || f->getUpperBound(fHigh) < 0 || g->getLowerBound(gLow) < 0 ||
        g->getUpperBound(gHigh) < 0)
        return false;
    return fHigh > gLow && gHigh > fLow;
}

int32_t FMixedUnaryFunction::getLowerBound(double& x)
{
    if (!domainsOverlap())
        return kFailure;
    double a, b;
    const int32_t sa = first_.get()->getLowerBound(a);
    const int32_t sb = second_.get()->getLowerBound(b);
    if ((sa != kSuccess && sa != kNoLowerBound) || (sb != kSuccess && sb != kNoLowerBound))
        return kFailure;
    x = std::max(a, b);
    return sa == kNoLowerBound && sb == kNoLowerBound ? kNoLowerBound : kSuccess;
}

int32_t FMixedUnaryFunction::getUpperBound(double& x)
{
    if (!domainsOverlap())
        return kFailure;
    double a, b;
    const int32_t sa = first_.get()->getUpperBound(a);
    const int32_t sb = second_.get()->getUpperBound(b);
    if ((sa != kSuccess && sa != kNoUpperBound) || (sb != kSuccess && sb != kNoUpperBound))
        return kFailure;
    x = std::min(a, b);
    return sa == kNoUpperBound && sb == kNoUpperBound ? kNoUpperBound : kSuccess;
}

// ---------------------------------------------------------------- scaled

FScaledUnaryFunction::FScaledUnaryFunction(const FScaledUnaryFunction& other) : FUnaryFunction(other)
{
    input_.set(this, other.input_.get());
    output_.set(this, other.output_.get());
    function_.set(this, other.function_.get());
}

FScaledUnaryFunction::~FScaledUnaryFunction()
{
    input_.reset(this);
    output_.reset(this);
    function_.reset(this);
}

FUnaryBijectiveFunction* FScaledUnaryFunction::getInputMap() const
{
    // Only setInputMap fills this component, with a bijective function.
    return static_cast<FUnaryBijectiveFunction*>(input_.get());
}

void FScaledUnaryFunction::update(CmObject* sender, int32_t hint)
{
    if (sender == input_.get() || sender == output_.get() || sender == function_.get())
        changed(hint);
}

int32_t FScaledUnaryFunction::evaluate(double& y, double x)
{
    FUnaryBijectiveFunction* m = getInputMap();
    FUnaryFunction* f = function_.get();
    FUnaryFunction* n = output_.get();
    if (!m || !f || !n)
        return kFailure;
    double a, b;
    if (m->evaluate(a, x) < 0 || f->evaluate(b, a) < 0)
        return kFailure;
    return n->evaluate(y, b);
}

int32_t FScaledUnaryFunction::bound(double& x, bool upper)
{
    FUnaryBijectiveFunction* m = getInputMap();
    FUnaryFunction* f = function_.get();
    if (!m || !f || !output_.get())
        return kFailure;
    double fBound;
    const int32_t status = upper ? f->getUpperBound(fBound) : f->getLowerBound(fBound);
    if (status == kSuccess)
        return m->evaluateInverse(x, fBound);
    if (status == (upper ? kNoUpperBound : kNoLowerBound))
        return upper ? m->getUpperBound(x) : m->getLowerBound(x);
    return kFailure;
}

int32_t FScaledUnaryFunction::getLowerBound(double& x) { return bound(x, false); }
int32_t FScaledUnaryFunction::getUpperBound(double& x) { return bound(x, true); }

// ---------------------------------------------------------------- registration

void registerFunctionClasses()
{
    const FClass& function = registerClass<FFunction>(FShared::classRecord(), &createDefaultInstance<FFunction>);
    const FClass& unary = registerClass<FUnaryFunction>(&function, nullptr);
    const FClass& bijective = registerClass<FUnaryBijectiveFunction>(&unary, nullptr);
    const FClass& pointable = registerClass<FPointableFunction>(&bijective, nullptr);
    registerClass<FLinearFunction>(&pointable, &createDefaultInstance<FLinearFunction>);
    registerClass<FMixedUnaryFunction>(&unary, &createDefaultInstance<FMixedUnaryFunction>);
    registerClass<FScaledUnaryFunction>(&unary, &createDefaultInstance<FScaledUnaryFunction>);
}

} // namespace lumetra
