#pragma once
#include "Math/UnrealMathUtility.h"
#include "Containers/UnrealString.h"

struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
	explicit constexpr FVector2D(double V) : X(V), Y(V) {}
	explicit FVector2D(EForceInit) {}

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector;
	static FVector2D Zero() { return FVector2D(); }

	FVector2D operator+(const FVector2D& V) const { return { X + V.X, Y + V.Y }; }
	FVector2D operator-(const FVector2D& V) const { return { X - V.X, Y - V.Y }; }
	FVector2D operator*(double S) const { return { X * S, Y * S }; }
	FVector2D operator/(double S) const { return { X / S, Y / S }; }
	FVector2D operator*(const FVector2D& V) const { return { X * V.X, Y * V.Y }; }
	FVector2D operator-() const { return { -X, -Y }; }
	FVector2D& operator+=(const FVector2D& V) { X += V.X; Y += V.Y; return *this; }
	FVector2D& operator-=(const FVector2D& V) { X -= V.X; Y -= V.Y; return *this; }
	FVector2D& operator*=(double S) { X *= S; Y *= S; return *this; }
	bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
	bool operator!=(const FVector2D& V) const { return !(*this == V); }
	double Size() const { return std::sqrt(X * X + Y * Y); }
	double SizeSquared() const { return X * X + Y * Y; }
	bool IsZero() const { return X == 0.0 && Y == 0.0; }
	bool Equals(const FVector2D& V, double Tolerance = UE_KINDA_SMALL_NUMBER) const { return std::abs(X - V.X) <= Tolerance && std::abs(Y - V.Y) <= Tolerance; }
	static double Distance(const FVector2D& A, const FVector2D& B) { return (A - B).Size(); }
	static double DistSquared(const FVector2D& A, const FVector2D& B) { return (A - B).SizeSquared(); }
	FString ToString() const { return FString::Printf(TEXT("X=%3.3f Y=%3.3f"), X, Y); }
};
inline FVector2D operator*(double S, const FVector2D& V) { return V * S; }
inline const FVector2D FVector2D::ZeroVector(0.0, 0.0);
inline const FVector2D FVector2D::UnitVector(1.0, 1.0);
typedef FVector2D FVector2f;
typedef FVector2D FDeprecateSlateVector2D;
