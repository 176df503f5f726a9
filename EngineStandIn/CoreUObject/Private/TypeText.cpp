// C++ type text -> property. The catalogue and native descriptions name types as C++ does: "int32", "FString",
// "TEnumAsByte<ECollisionChannel>", "ECollisionChannel", "UStaticMesh*", "TObjectPtr<UStaticMesh>",
// "TSubclassOf<AActor>", "UClass*", "TSoftObjectPtr<UTexture>", "TSoftClassPtr<UObject>", "TWeakObjectPtr<AActor>",
// "TLazyObjectPtr<AActor>", "TScriptInterface<IMyInterface>", "FVector", "TArray<T>", "TSet<T>", "TMap<K, V>",
// "TOptional<T>", "TFieldPath<FProperty>", and delegate signature names ("FComponentHitSignature"). Type names
// are looked up without their prefix letter among registered types (first in registration order); a full path
// ("/Script/Engine.Actor") may stand for a name. "const" and a trailing '&' are ignored.
#include "ObjectRegistry.h"

using namespace UE::CoreUObject::Private;

namespace
{
	struct FDelegateTypeEntry { FString CppName; UFunction* Signature; };

	TArray<FDelegateTypeEntry>& DelegateTypes()
	{
		static TArray<FDelegateTypeEntry> Entries;
		return Entries;
	}

	FString Normalize(const FString& Text)
	{
		FString Result = Text.TrimStartAndEnd();
		if (Result.StartsWith(TEXT("const "), ESearchCase::CaseSensitive)) { Result = Result.RightChop(6).TrimStart(); }
		while (Result.EndsWith(TEXT("&"))) { Result = Result.LeftChop(1).TrimEnd(); }
		return Result;
	}

	/** "TArray<X>" -> Template "TArray", Arguments { "X" } (split at top-level commas). */
	bool SplitTemplate(const FString& Text, FString& Template, TArray<FString>& Arguments)
	{
		const int32 Open = Text.Find(TEXT("<"));
		if (Open == INDEX_NONE || !Text.EndsWith(TEXT(">"))) { return false; }
		Template = Text.Left(Open).TrimEnd();
		const FString Inside = Text.Mid(Open + 1, Text.Len() - Open - 2);
		int32 Depth = 0;
		int32 Start = 0;
		for (int32 Index = 0; Index <= Inside.Len(); ++Index)
		{
			const TCHAR C = Index < Inside.Len() ? Inside[Index] : TEXT(',');
			if (C == TEXT('<')) { ++Depth; }
			else if (C == TEXT('>')) { --Depth; }
			else if (C == TEXT(',') && Depth == 0)
			{
				Arguments.Add(Inside.Mid(Start, Index - Start).TrimStartAndEnd());
				Start = Index + 1;
			}
		}
		return Depth == 0;
	}

	UObject* FindType(UClass* TypeClass, const FString& Name, bool bStripPrefix)
	{
		if (Name.StartsWith(TEXT("/"))) { return StaticFindObject(TypeClass, nullptr, *Name); }
		if (bStripPrefix && Name.Len() > 1 && FChar::IsUpper(Name[1]))
		{
			if (UObject* Found = FindTypeByShortName(TypeClass, Name.RightChop(1))) { return Found; }
		}
		return FindTypeByShortName(TypeClass, Name);
	}

	UClass* FindClassType(const FString& Name)
	{
		FString Clean = Name.TrimStartAndEnd();
		while (Clean.EndsWith(TEXT("*"))) { Clean = Clean.LeftChop(1).TrimEnd(); }
		return (UClass*)FindType(UClass::StaticClass(), Clean, true);
	}

	UFunction* FindDelegateType(const FString& Name)
	{
		for (const FDelegateTypeEntry& Entry : DelegateTypes())
		{
			if (Entry.CppName.Equals(Name, ESearchCase::CaseSensitive)) { return Entry.Signature; }
		}
		return nullptr;
	}

	FProperty* MakeNumeric(FFieldVariant Owner, FName Name, EObjectFlags Flags, const FString& Type)
	{
		if (Type == TEXT("bool")) { return new FBoolProperty(Owner, Name, Flags); }
		if (Type == TEXT("int8")) { return new FInt8Property(Owner, Name, Flags); }
		if (Type == TEXT("int16")) { return new FInt16Property(Owner, Name, Flags); }
		if (Type == TEXT("int32") || Type == TEXT("int")) { return new FIntProperty(Owner, Name, Flags); }
		if (Type == TEXT("int64")) { return new FInt64Property(Owner, Name, Flags); }
		if (Type == TEXT("uint8") || Type == TEXT("byte")) { return new FByteProperty(Owner, Name, Flags); }
		if (Type == TEXT("uint16")) { return new FUInt16Property(Owner, Name, Flags); }
		if (Type == TEXT("uint32")) { return new FUInt32Property(Owner, Name, Flags); }
		if (Type == TEXT("uint64")) { return new FUInt64Property(Owner, Name, Flags); }
		if (Type == TEXT("float")) { return new FFloatProperty(Owner, Name, Flags); }
		if (Type == TEXT("double")) { return new FDoubleProperty(Owner, Name, Flags); }
		if (Type == TEXT("FString")) { return new FStrProperty(Owner, Name, Flags); }
		if (Type == TEXT("FName")) { return new FNameProperty(Owner, Name, Flags); }
		if (Type == TEXT("FText")) { return new FTextProperty(Owner, Name, Flags); }
		return nullptr;
	}

	FProperty* Create(FFieldVariant Owner, FName Name, const FString& InText, EPropertyFlags& Flags, FString& OutError);

	FProperty* CreateTemplate(FFieldVariant Owner, FName Name, const FString& Template, const TArray<FString>& Args, EPropertyFlags& Flags, FString& OutError)
	{
		auto Expect = [&](int32 Count) { if (Args.Num() != Count) { OutError = FString::Printf(TEXT("%s takes %d type argument(s)"), *Template, Count); return false; } return true; };
		auto NeedClass = [&](const FString& TypeName) -> UClass*
		{
			UClass* Class = FindClassType(TypeName);
			if (!Class) { OutError = FString::Printf(TEXT("unknown class %s"), *TypeName); }
			return Class;
		};
		const EPropertyFlags InnerFlags = Flags & (CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_Transient | CPF_DuplicateTransient | CPF_SaveGame);

		if (Template == TEXT("TArray") || Template == TEXT("TSet") || Template == TEXT("TOptional"))
		{
			if (!Expect(1)) { return nullptr; }
			EPropertyFlags ElementFlags = InnerFlags;
			if (Template == TEXT("TArray"))
			{
				FArrayProperty* Array = new FArrayProperty(Owner, Name, RF_NoFlags);
				FProperty* Inner = Create(Array, Name, Args[0], ElementFlags, OutError);
				if (!Inner) { delete Array; return nullptr; }
				Inner->PropertyFlags = ElementFlags;
				Array->AddCppProperty(Inner);
				return Array;
			}
			if (Template == TEXT("TSet"))
			{
				FSetProperty* Set = new FSetProperty(Owner, Name, RF_NoFlags);
				FProperty* Element = Create(Set, Name, Args[0], ElementFlags, OutError);
				if (!Element) { delete Set; return nullptr; }
				Element->PropertyFlags = ElementFlags;
				Set->AddCppProperty(Element);
				return Set;
			}
			FOptionalProperty* Optional = new FOptionalProperty(Owner, Name, RF_NoFlags);
			FProperty* Value = Create(Optional, Name, Args[0], ElementFlags, OutError);
			if (!Value) { delete Optional; return nullptr; }
			Value->PropertyFlags = ElementFlags;
			Optional->SetValueProperty(Value);
			return Optional;
		}
		if (Template == TEXT("TMap"))
		{
			if (!Expect(2)) { return nullptr; }
			FMapProperty* Map = new FMapProperty(Owner, Name, RF_NoFlags);
			EPropertyFlags KeyFlags = InnerFlags, ValueFlags = InnerFlags;
			FProperty* Key = Create(Map, FName(*(Name.ToString() + TEXT("_Key"))), Args[0], KeyFlags, OutError);
			FProperty* Value = Key ? Create(Map, Name, Args[1], ValueFlags, OutError) : nullptr;
			if (!Key || !Value) { delete Key; delete Map; return nullptr; }
			Key->PropertyFlags = KeyFlags;
			Value->PropertyFlags = ValueFlags;
			Map->AddCppProperty(Key);
			Map->AddCppProperty(Value);
			return Map;
		}
		if (Template == TEXT("TEnumAsByte"))
		{
			if (!Expect(1)) { return nullptr; }
			FString EnumName = Args[0];
			EnumName.RemoveFromEnd(TEXT("::Type"), ESearchCase::CaseSensitive);
			UEnum* Enum = (UEnum*)FindType(UEnum::StaticClass(), EnumName, false);
			if (!Enum) { OutError = FString::Printf(TEXT("unknown enum %s"), *EnumName); return nullptr; }
			FByteProperty* Byte = new FByteProperty(Owner, Name, RF_NoFlags);
			Byte->Enum = Enum;
			return Byte;
		}
		if (Template == TEXT("TObjectPtr") || Template == TEXT("TWeakObjectPtr") || Template == TEXT("TLazyObjectPtr") || Template == TEXT("TSoftObjectPtr"))
		{
			if (!Expect(1)) { return nullptr; }
			UClass* Class = NeedClass(Args[0]);
			if (!Class) { return nullptr; }
			if (Template == TEXT("TObjectPtr"))
			{
				Flags |= CPF_TObjectPtrWrapper;
				if (Class == UClass::StaticClass())
				{
					FClassProperty* ClassProperty = new FClassProperty(Owner, Name, RF_NoFlags);
					ClassProperty->PropertyClass = UClass::StaticClass();
					ClassProperty->MetaClass = UObject::StaticClass();
					return ClassProperty;
				}
				FObjectProperty* Object = new FObjectProperty(Owner, Name, RF_NoFlags);
				Object->PropertyClass = Class;
				return Object;
			}
			if (Template == TEXT("TWeakObjectPtr")) { FWeakObjectProperty* Weak = new FWeakObjectProperty(Owner, Name, RF_NoFlags); Weak->PropertyClass = Class; return Weak; }
			if (Template == TEXT("TLazyObjectPtr")) { FLazyObjectProperty* Lazy = new FLazyObjectProperty(Owner, Name, RF_NoFlags); Lazy->PropertyClass = Class; return Lazy; }
			Flags |= CPF_UObjectWrapper;
			FSoftObjectProperty* Soft = new FSoftObjectProperty(Owner, Name, RF_NoFlags);
			Soft->PropertyClass = Class;
			return Soft;
		}
		if (Template == TEXT("TSubclassOf") || Template == TEXT("TSoftClassPtr"))
		{
			if (!Expect(1)) { return nullptr; }
			UClass* MetaClass = NeedClass(Args[0]);
			if (!MetaClass) { return nullptr; }
			Flags |= CPF_UObjectWrapper;
			if (Template == TEXT("TSubclassOf"))
			{
				FClassProperty* ClassProperty = new FClassProperty(Owner, Name, RF_NoFlags);
				ClassProperty->PropertyClass = UClass::StaticClass();
				ClassProperty->MetaClass = MetaClass;
				return ClassProperty;
			}
			FSoftClassProperty* SoftClass = new FSoftClassProperty(Owner, Name, RF_NoFlags);
			SoftClass->PropertyClass = UClass::StaticClass();
			SoftClass->MetaClass = MetaClass;
			return SoftClass;
		}
		if (Template == TEXT("TScriptInterface"))
		{
			if (!Expect(1)) { return nullptr; }
			UClass* Interface = NeedClass(Args[0]);
			if (!Interface) { return nullptr; }
			Flags |= CPF_UObjectWrapper;
			FInterfaceProperty* Property = new FInterfaceProperty(Owner, Name, RF_NoFlags);
			Property->InterfaceClass = Interface;
			return Property;
		}
		if (Template == TEXT("TFieldPath"))
		{
			if (!Expect(1)) { return nullptr; }
			FFieldClass* FieldClass = FFieldClass::FindByName(FName(*Args[0]));
			if (!FieldClass) { OutError = FString::Printf(TEXT("unknown field kind %s"), *Args[0]); return nullptr; }
			FFieldPathProperty* Property = new FFieldPathProperty(Owner, Name, RF_NoFlags);
			Property->PropertyClass = FieldClass;
			return Property;
		}
		OutError = FString::Printf(TEXT("unknown template %s"), *Template);
		return nullptr;
	}

	FProperty* Create(FFieldVariant Owner, FName Name, const FString& InText, EPropertyFlags& Flags, FString& OutError)
	{
		const FString Text = Normalize(InText);
		if (Text.IsEmpty()) { OutError = TEXT("empty type"); return nullptr; }
		if (FProperty* Numeric = MakeNumeric(Owner, Name, RF_NoFlags, Text)) { return Numeric; }

		FString Template;
		TArray<FString> Arguments;
		if (SplitTemplate(Text, Template, Arguments)) { return CreateTemplate(Owner, Name, Template, Arguments, Flags, OutError); }

		if (Text.EndsWith(TEXT("*")))
		{
			UClass* Class = FindClassType(Text);
			if (!Class) { OutError = FString::Printf(TEXT("unknown class %s"), *Text); return nullptr; }
			if (Class == UClass::StaticClass())
			{
				FClassProperty* ClassProperty = new FClassProperty(Owner, Name, RF_NoFlags);
				ClassProperty->PropertyClass = UClass::StaticClass();
				ClassProperty->MetaClass = UObject::StaticClass();
				return ClassProperty;
			}
			FObjectProperty* Object = new FObjectProperty(Owner, Name, RF_NoFlags);
			Object->PropertyClass = Class;
			return Object;
		}
		if (UFunction* Signature = FindDelegateType(Text))
		{
			if (Signature->HasAnyFunctionFlags(FUNC_MulticastDelegate))
			{
				FMulticastDelegateProperty* Multicast = Signature->IsA(USparseDelegateFunction::StaticClass())
					? (FMulticastDelegateProperty*)new FMulticastSparseDelegateProperty(Owner, Name, RF_NoFlags)
					: (FMulticastDelegateProperty*)new FMulticastInlineDelegateProperty(Owner, Name, RF_NoFlags);
				Multicast->SignatureFunction = Signature;
				return Multicast;
			}
			FDelegateProperty* Delegate = new FDelegateProperty(Owner, Name, RF_NoFlags);
			Delegate->SignatureFunction = Signature;
			return Delegate;
		}
		if (Text.StartsWith(TEXT("E")) || Text.StartsWith(TEXT("/")))
		{
			if (UEnum* Enum = (UEnum*)FindType(UEnum::StaticClass(), Text, false))
			{
				FEnumProperty* Property = new FEnumProperty(Owner, Name, RF_NoFlags);
				Property->SetEnum(Enum);
				return Property;
			}
		}
		if (UScriptStruct* Struct = (UScriptStruct*)FindType(UScriptStruct::StaticClass(), Text, true))
		{
			FStructProperty* Property = new FStructProperty(Owner, Name, RF_NoFlags);
			Property->Struct = Struct;
			return Property;
		}
		OutError = FString::Printf(TEXT("unknown type %s"), *Text);
		return nullptr;
	}
}

namespace UE::CoreUObject::Private
{
	FProperty* CreatePropertyFromTypeText(FFieldVariant Owner, FName Name, const FString& TypeText, EPropertyFlags Flags, FString& OutError)
	{
		EPropertyFlags FinalFlags = Flags;
		FProperty* Property = Create(Owner, Name, TypeText, FinalFlags, OutError);
		if (Property) { Property->PropertyFlags = FinalFlags; }
		return Property;
	}

	void RegisterDelegateTypeName(const FString& CppName, UFunction* Signature)
	{
		for (FDelegateTypeEntry& Entry : DelegateTypes())
		{
			if (Entry.CppName.Equals(CppName, ESearchCase::CaseSensitive)) { Entry.Signature = Signature; return; }
		}
		DelegateTypes().Add(FDelegateTypeEntry{ CppName, Signature });
	}
}

namespace UE::CoreUObject
{
	FProperty* CreatePropertyFromTypeText(FFieldVariant Owner, FName Name, const FString& TypeText, EPropertyFlags Flags, FString& OutError)
	{
		return Private::CreatePropertyFromTypeText(Owner, Name, TypeText, Flags, OutError);
	}
}
