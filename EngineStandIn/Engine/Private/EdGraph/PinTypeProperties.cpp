// Properties of Blueprint variables, function parameters and user-defined struct members, made from their pin
// types. One mapping for the compiler and the struct editor, so both hold the same kinds of values.
#include "StandIn/PinTypeProperties.h"

#include "UObject/Class.h"
#include "UObject/UnrealType.h"

namespace
{
	// Pin categories as the K2 schema names them (the schema lives above Engine).
	const FName CatBoolean(TEXT("bool"));
	const FName CatByte(TEXT("byte"));
	const FName CatInt(TEXT("int"));
	const FName CatInt64(TEXT("int64"));
	const FName CatReal(TEXT("real"));
	const FName SubFloat(TEXT("float"));
	const FName CatName(TEXT("name"));
	const FName CatString(TEXT("string"));
	const FName CatText(TEXT("text"));
	const FName CatStruct(TEXT("struct"));
	const FName CatObject(TEXT("object"));
	const FName CatInterface(TEXT("interface"));
	const FName CatClass(TEXT("class"));
	const FName CatSoftObject(TEXT("softobject"));
	const FName CatSoftClass(TEXT("softclass"));
	const FName CatEnum(TEXT("enum"));

	UClass* ClassOr(UObject* SubObject, UClass* Fallback)
	{
		UClass* Class = Cast<UClass>(SubObject);
		return Class ? Class : Fallback;
	}

	/** One element of a container (or a plain value); null for types a property cannot hold. */
	FProperty* MakeElement(FFieldVariant Owner, FName Name, const FEdGraphPinType& Type)
	{
		const FName Cat = Type.PinCategory;
		UObject* SubObject = Type.PinSubCategoryObject.Get();
		if (Cat == CatBoolean) { return new FBoolProperty(Owner, Name, RF_NoFlags); }
		if (Cat == CatByte || Cat == CatEnum)
		{
			FByteProperty* Byte = new FByteProperty(Owner, Name, RF_NoFlags);
			Byte->Enum = Cast<UEnum>(SubObject);
			return Byte;
		}
		if (Cat == CatInt) { return new FIntProperty(Owner, Name, RF_NoFlags); }
		if (Cat == CatInt64) { return new FInt64Property(Owner, Name, RF_NoFlags); }
		if (Cat == CatReal)
		{
			if (Type.PinSubCategory == SubFloat) { return new FFloatProperty(Owner, Name, RF_NoFlags); }
			return new FDoubleProperty(Owner, Name, RF_NoFlags);
		}
		if (Cat == CatName) { return new FNameProperty(Owner, Name, RF_NoFlags); }
		if (Cat == CatString) { return new FStrProperty(Owner, Name, RF_NoFlags); }
		if (Cat == CatText) { return new FTextProperty(Owner, Name, RF_NoFlags); }
		if (Cat == CatStruct)
		{
			UScriptStruct* Struct = Cast<UScriptStruct>(SubObject);
			if (!Struct) { return nullptr; }
			FStructProperty* Property = new FStructProperty(Owner, Name, RF_NoFlags);
			Property->Struct = Struct;
			return Property;
		}
		if (Cat == CatObject || Cat == CatInterface)
		{
			FObjectProperty* Property = new FObjectProperty(Owner, Name, RF_NoFlags);
			Property->PropertyClass = ClassOr(SubObject, UObject::StaticClass());
			return Property;
		}
		if (Cat == CatClass || Cat == CatSoftClass)
		{
			FObjectPropertyBase* Property = Cat == CatClass ? (FObjectPropertyBase*)new FClassProperty(Owner, Name, RF_NoFlags)
				: (FObjectPropertyBase*)new FSoftClassProperty(Owner, Name, RF_NoFlags);
			Property->PropertyClass = UClass::StaticClass();
			if (FClassProperty* ClassProperty = CastField<FClassProperty>(Property)) { ClassProperty->MetaClass = ClassOr(SubObject, UObject::StaticClass()); }
			if (FSoftClassProperty* SoftClass = CastField<FSoftClassProperty>(Property)) { SoftClass->MetaClass = ClassOr(SubObject, UObject::StaticClass()); }
			return Property;
		}
		if (Cat == CatSoftObject)
		{
			FSoftObjectProperty* Property = new FSoftObjectProperty(Owner, Name, RF_NoFlags);
			Property->PropertyClass = ClassOr(SubObject, UObject::StaticClass());
			return Property;
		}
		return nullptr;
	}
}

namespace UE::StandIn
{
	FProperty* MakePropertyForPinType(FFieldVariant Owner, FName Name, const FEdGraphPinType& Type)
	{
		if (Type.IsArray() || Type.IsSet())
		{
			FProperty* Container = Type.IsArray() ? (FProperty*)new FArrayProperty(Owner, Name, RF_NoFlags) : (FProperty*)new FSetProperty(Owner, Name, RF_NoFlags);
			FProperty* Element = MakeElement(Container, Name, FEdGraphPinType::GetTerminalTypeForContainer(Type));
			if (!Element) { delete Container; return nullptr; }
			if (FArrayProperty* Array = CastField<FArrayProperty>(Container)) { Array->AddCppProperty(Element); }
			else { ((FSetProperty*)Container)->AddCppProperty(Element); }
			return Container;
		}
		if (Type.IsMap())
		{
			FMapProperty* Map = new FMapProperty(Owner, Name, RF_NoFlags);
			FProperty* Key = MakeElement(Map, Name, FEdGraphPinType::GetTerminalTypeForContainer(Type));
			FProperty* Value = MakeElement(Map, Name, FEdGraphPinType::GetPinTypeForTerminalType(Type.PinValueType));
			if (!Key || !Value) { delete Key; delete Value; delete Map; return nullptr; }
			Map->AddCppProperty(Key);
			Map->AddCppProperty(Value);
			return Map;
		}
		return MakeElement(Owner, Name, Type);
	}
}
