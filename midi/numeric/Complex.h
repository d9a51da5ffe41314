#pragma once
// A plain complex number for the filter response computation.

#include <cmath>

namespace lumetra {

struct Complex {
    // What a quotient by exactly zero answers in both parts (the largest float).
    static constexpr double kOverflow = 3.4028234663852886e38;

    double re = 0.0;
    double im = 0.0;

    constexpr Complex() = default;
    constexpr Complex(double real, double imaginary) : re(real), im(imaginary) {}

    void set(double real, double imaginary)
    {
        re = real;
        im = imaginary;
    }
    // (cos angle, sin angle).
    void setPolar(double angle)
    {
        re = std::cos(angle);
        im = std::sin(angle);
    }
    double norm() const { return re * re + im * im; }
    double magnitude() const { return std::sqrt(norm()); }

    friend Complex operator+(const Complex& a, const Complex& b) { return {a.re + b.re, a.im + b.im}; }
    friend Complex operator*(const Complex& a, const Complex& b)
    {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend Complex operator/(const Complex& a, const Complex& b)
    {
        const double d = b.norm();
        if (d == 0.0)
            return {kOverflow, kOverflow};
        return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
    }
};

} // namespace lumetra
