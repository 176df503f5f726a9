#pragma once
#include "Math/UnrealMathUtility.h"
#include "Containers/UnrealString.h"

struct FColor;

struct FLinearColor
{
	float R = 0.f, G = 0.f, B = 0.f, A = 0.f;
	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
	explicit FLinearColor(EForceInit) {}
	static const FLinearColor White, Black, Transparent, Red, Green, Blue, Yellow, Gray;
	bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	FLinearColor operator*(float S) const { return { R * S, G * S, B * S, A * S }; }
	FLinearColor CopyWithNewOpacity(float NewA) const { return { R, G, B, NewA }; }
	FString ToString() const { return FString::Printf(TEXT("(R=%f,G=%f,B=%f,A=%f)"), R, G, B, A); }
	CORE_API FColor ToFColor(bool bSRGB) const;
};
inline const FLinearColor FLinearColor::White(1.f, 1.f, 1.f);
inline const FLinearColor FLinearColor::Black(0.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Transparent(0.f, 0.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Red(1.f, 0.f, 0.f);
inline const FLinearColor FLinearColor::Green(0.f, 1.f, 0.f);
inline const FLinearColor FLinearColor::Blue(0.f, 0.f, 1.f);
inline const FLinearColor FLinearColor::Yellow(1.f, 1.f, 0.f);
inline const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f);

struct FColor
{
	uint8 B = 0, G = 0, R = 0, A = 0;
	constexpr FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}
	static const FColor White, Black, Red, Green, Blue, Yellow, Orange;
	bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	bool operator!=(const FColor& C) const { return !(*this == C); }
	FLinearColor ReinterpretAsLinear() const { return { R / 255.f, G / 255.f, B / 255.f, A / 255.f }; }
	FString ToHex() const { return FString::Printf(TEXT("%02X%02X%02X%02X"), R, G, B, A); }
	FString ToString() const { return FString::Printf(TEXT("(R=%i,G=%i,B=%i,A=%i)"), R, G, B, A); }
	static CORE_API FColor FromHex(const FString& Hex);
};
inline const FColor FColor::White(255, 255, 255);
inline const FColor FColor::Black(0, 0, 0);
inline const FColor FColor::Red(255, 0, 0);
inline const FColor FColor::Green(0, 255, 0);
inline const FColor FColor::Blue(0, 0, 255);
inline const FColor FColor::Yellow(255, 255, 0);
inline const FColor FColor::Orange(243, 156, 18);
