// The object system's own native classes and the C++ structs of Core that the catalogue describes.
#include "ObjectRegistry.h"
#include "PropertyText.h"
#include "Modules/ModuleManager.h"

IMPLEMENT_CLASS(UObject)
IMPLEMENT_CLASS(UField)
IMPLEMENT_CLASS(UStruct)
IMPLEMENT_CLASS(UScriptStruct)
IMPLEMENT_CLASS(UClass)
IMPLEMENT_CLASS(UFunction)
IMPLEMENT_CLASS(UDelegateFunction)
IMPLEMENT_CLASS(USparseDelegateFunction)
IMPLEMENT_CLASS(UEnum)
IMPLEMENT_CLASS(UPackage)
IMPLEMENT_CLASS(UInterface)

IMPLEMENT_MODULE(FDefaultModuleImpl, CoreUObject)

using UE::CoreUObject::Private::FNativeClassDescription;

IMPLEMENT_NATIVE_STRUCT(FVector, "/Script/CoreUObject.Vector", [](FNativeClassDescription& D)
{
	D.Member(TEXT("X"), &FVector::X).Member(TEXT("Y"), &FVector::Y).Member(TEXT("Z"), &FVector::Z);
})

IMPLEMENT_NATIVE_STRUCT(FVector2D, "/Script/CoreUObject.Vector2D", [](FNativeClassDescription& D)
{
	D.Member(TEXT("X"), &FVector2D::X).Member(TEXT("Y"), &FVector2D::Y);
})

IMPLEMENT_NATIVE_STRUCT(FVector4, "/Script/CoreUObject.Vector4", [](FNativeClassDescription& D)
{
	D.Member(TEXT("X"), &FVector4::X).Member(TEXT("Y"), &FVector4::Y).Member(TEXT("Z"), &FVector4::Z).Member(TEXT("W"), &FVector4::W);
})

IMPLEMENT_NATIVE_STRUCT(FRotator, "/Script/CoreUObject.Rotator", [](FNativeClassDescription& D)
{
	D.Member(TEXT("Pitch"), &FRotator::Pitch).Member(TEXT("Yaw"), &FRotator::Yaw).Member(TEXT("Roll"), &FRotator::Roll);
})

IMPLEMENT_NATIVE_STRUCT(FLinearColor, "/Script/CoreUObject.LinearColor", [](FNativeClassDescription& D)
{
	D.Member(TEXT("R"), &FLinearColor::R).Member(TEXT("G"), &FLinearColor::G).Member(TEXT("B"), &FLinearColor::B).Member(TEXT("A"), &FLinearColor::A);
})

IMPLEMENT_NATIVE_STRUCT(FColor, "/Script/CoreUObject.Color", [](FNativeClassDescription& D)
{
	D.Member(TEXT("B"), &FColor::B).Member(TEXT("G"), &FColor::G).Member(TEXT("R"), &FColor::R).Member(TEXT("A"), &FColor::A);
})

IMPLEMENT_NATIVE_STRUCT(FIntPoint, "/Script/CoreUObject.IntPoint", [](FNativeClassDescription& D)
{
	D.Member(TEXT("X"), &FIntPoint::X).Member(TEXT("Y"), &FIntPoint::Y);
})

namespace
{
	/** GUIDs travel as 32 hex digits, as the editor writes them. */
	class FGuidStructOps : public TCppStructOps<FGuid>
	{
	public:
		bool HasExportTextItem() const override { return true; }
		bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject*, int32, UObject*) override
		{
			ValueStr += ((const FGuid*)PropertyValue)->ToString(EGuidFormats::Digits);
			return true;
		}
		bool HasImportTextItem() const override { return true; }
		bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32, UObject*, FOutputDevice*) override
		{
			const TCHAR* Cursor = UE::CoreUObject::Private::PropertyText::SkipWhitespace(Buffer);
			if (*Cursor == TEXT('(')) { return false; } // the member form
			int32 Count = 0;
			while (Count < 32 && FChar::IsHexDigit(Cursor[Count])) { ++Count; }
			FGuid Parsed;
			if (Count != 32 || !FGuid::ParseExact(FString(32, Cursor), EGuidFormats::Digits, Parsed)) { return false; }
			*(FGuid*)Data = Parsed;
			Buffer = Cursor + 32;
			return true;
		}
	};
}

static UE::CoreUObject::Private::FNativeStructRegistration GStandInStructRegistration_FGuid(TEXT("/Script/CoreUObject.Guid"),
	[]() -> ICppStructOps* { return new FGuidStructOps(); },
	[](FNativeClassDescription& D) { D.Member(TEXT("A"), &FGuid::A).Member(TEXT("B"), &FGuid::B).Member(TEXT("C"), &FGuid::C).Member(TEXT("D"), &FGuid::D); });
template <> UScriptStruct* StaticStruct<FGuid>() { return GStandInStructRegistration_FGuid.GetStruct(); }
