#pragma once

#include <cmath>
#include <algorithm>
#include <limits>
#include "CoreTypes.h"

#define UE_PI (3.1415926535897932f)
#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
#define UE_SMALL_NUMBER (1.e-8f)
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define PI UE_PI
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER
#define BIG_NUMBER UE_BIG_NUMBER
#define MAX_int32 ((int32)0x7fffffff)
#define MIN_int32 ((int32)0x80000000)
#define MAX_uint32 ((uint32)0xffffffff)
#define MAX_int64 ((int64)0x7fffffffffffffffLL)
#define MIN_int64 ((int64)0x8000000000000000LL)
#define MAX_uint8 ((uint8)0xff)
#define MAX_uint16 ((uint16)0xffff)
#define MAX_int16 ((int16)0x7fff)
#define MAX_flt (3.402823466e+38F)
#define MAX_dbl (1.7976931348623158e+308)

struct CORE_API FMath
{
	template <typename T> static constexpr T Max(T A, T B) { return A >= B ? A : B; }
	template <typename T> static constexpr T Min(T A, T B) { return A <= B ? A : B; }
	template <typename T> static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
	template <typename T> static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
	template <typename T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
	template <typename T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
	template <typename T> static constexpr T Square(T A) { return A * A; }
	template <typename T> static constexpr T Clamp(T X, T Lo, T Hi) { return X < Lo ? Lo : (X < Hi ? X : Hi); }
	template <typename T, typename U> static T Lerp(const T& A, const T& B, const U& Alpha) { return (T)(A + Alpha * (B - A)); }
	template <typename T> static constexpr bool IsWithin(T V, T Lo, T Hi) { return V >= Lo && V < Hi; }
	template <typename T> static constexpr bool IsWithinInclusive(T V, T Lo, T Hi) { return V >= Lo && V <= Hi; }
	template <typename T> static constexpr bool IsPowerOfTwo(T V) { return V > 0 && (V & (V - 1)) == 0; }
	template <typename T> static T DivideAndRoundUp(T A, T B) { return (A + B - 1) / B; }
	static float Sqrt(float V) { return std::sqrt(V); }
	static double Sqrt(double V) { return std::sqrt(V); }
	static float InvSqrt(float V) { return 1.0f / std::sqrt(V); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static float Pow(float A, float B) { return std::pow(A, B); }
	static double Loge(double V) { return std::log(V); }
	static double Exp(double V) { return std::exp(V); }
	static double Sin(double V) { return std::sin(V); }
	static double Cos(double V) { return std::cos(V); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	static double Fmod(double X, double Y) { return std::fmod(X, Y); }
	static float Fmod(float X, float Y) { return std::fmod(X, Y); }
	static int32 TruncToInt(double V) { return (int32)V; }
	static int32 TruncToInt32(double V) { return (int32)V; }
	static int64 TruncToInt64(double V) { return (int64)V; }
	static float TruncToFloat(float V) { return std::trunc(V); }
	static int32 FloorToInt(double V) { return (int32)std::floor(V); }
	static int32 FloorToInt32(double V) { return (int32)std::floor(V); }
	static int64 FloorToInt64(double V) { return (int64)std::floor(V); }
	static int32 CeilToInt(double V) { return (int32)std::ceil(V); }
	static int32 CeilToInt32(double V) { return (int32)std::ceil(V); }
	static int64 CeilToInt64(double V) { return (int64)std::ceil(V); }
	/** Rounds halves up (towards +infinity), as the engine's RoundToInt does. */
	static int32 RoundToInt(double V) { return (int32)std::floor(V + 0.5); }
	static int32 RoundToInt32(double V) { return (int32)std::floor(V + 0.5); }
	static int64 RoundToInt64(double V) { return (int64)std::floor(V + 0.5); }
	static float RoundToFloat(float V) { return std::floor(V + 0.5f); }
	static double RoundToDouble(double V) { return std::floor(V + 0.5); }
	static double RoundHalfFromZero(double V) { return std::round(V); }
	static float FloorToFloat(float V) { return std::floor(V); }
	static double FloorToDouble(double V) { return std::floor(V); }
	static float CeilToFloat(float V) { return std::ceil(V); }
	static double CeilToDouble(double V) { return std::ceil(V); }
	static float Frac(float V) { return V - std::floor(V); }
	static bool IsNaN(double V) { return std::isnan(V); }
	static bool IsFinite(double V) { return std::isfinite(V); }
	static bool IsNearlyEqual(double A, double B, double Tolerance = UE_DOUBLE_SMALL_NUMBER) { return std::abs(A - B) <= Tolerance; }
	static bool IsNearlyZero(double V, double Tolerance = UE_DOUBLE_SMALL_NUMBER) { return std::abs(V) <= Tolerance; }
	static double GridSnap(double Location, double Grid) { return Grid == 0.0 ? Location : std::floor((Location + 0.5 * Grid) / Grid) * Grid; }
	static float DegreesToRadians(float D) { return D * (UE_PI / 180.0f); }
	static double DegreesToRadians(double D) { return D * (UE_DOUBLE_PI / 180.0); }
	static float RadiansToDegrees(float R) { return R * (180.0f / UE_PI); }
	static double RadiansToDegrees(double R) { return R * (180.0 / UE_DOUBLE_PI); }
	static uint32 FloorLog2(uint32 V) { return V == 0 ? 0 : 31 - __builtin_clz(V); }
	static uint32 CountLeadingZeros(uint32 V) { return V == 0 ? 32 : __builtin_clz(V); }

	// One generator for FRand/RandRange/RandHelper, seeded by RandInit (default seed from the clock).
	static void RandInit(int32 Seed);
	static int32 Rand();
	static float FRand();
	static int32 RandRange(int32 Min, int32 Max);
	static double FRandRange(double Min, double Max);
	static int32 RandHelper(int32 A) { return A > 0 ? RandRange(0, A - 1) : 0; }
	static bool RandBool() { return RandRange(0, 1) == 1; }
};
