// Reflected delegates: an object and a function name (single), or a list of them (multicast). Calling one
// runs ProcessEvent on each live object.
#pragma once

#include "UObject/WeakObjectPtr.h"

class UObject;

class COREUOBJECT_API FScriptDelegate
{
public:
	FScriptDelegate() = default;
	void BindUFunction(UObject* InObject, const FName& InFunctionName);
	bool IsBound() const;
	bool IsBoundToObject(const void* InUserObject) const;
	bool IsBoundToObjectEvenIfUnreachable(const void* InUserObject) const { return IsBoundToObject(InUserObject); }
	bool IsCompactable() const { return FunctionName.IsNone() || !Object.Get(true); }
	void Unbind() { Object.Reset(); FunctionName = NAME_None; }
	void Clear() { Unbind(); }
	UObject* GetUObject() const { return Object.Get(); }
	UObject* GetUObjectEvenIfUnreachable() const { return Object.Get(true); }
	FName GetFunctionName() const { return FunctionName; }
	/** "Object.Function" with the object's path, or "(null).None". */
	FString ToString() const;
	/** Calls the function with the parameter block; nothing when unbound. */
	void ProcessDelegate(void* Parameters) const;
	template <class UObjectTemplate> void ProcessDelegate(void* Parameters) const { ProcessDelegate(Parameters); }

	bool operator==(const FScriptDelegate& Other) const { return Object == Other.Object && FunctionName == Other.FunctionName; }
	bool operator!=(const FScriptDelegate& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FScriptDelegate& D) { return GetTypeHash(D.Object) * 31u + GetTypeHash(D.FunctionName); }

private:
	FWeakObjectPtr Object;
	FName FunctionName;
};

class COREUOBJECT_API FMulticastScriptDelegate
{
public:
	FMulticastScriptDelegate() = default;
	bool IsBound() const { return InvocationList.Num() > 0; }
	bool Contains(const FScriptDelegate& Delegate) const { return InvocationList.Contains(Delegate); }
	bool Contains(const UObject* InObject, FName InFunctionName) const;
	void Add(const FScriptDelegate& Delegate) { InvocationList.Add(Delegate); }
	void AddUnique(const FScriptDelegate& Delegate) { InvocationList.AddUnique(Delegate); }
	void Remove(const FScriptDelegate& Delegate) { InvocationList.Remove(Delegate); }
	void Remove(const UObject* InObject, FName InFunctionName);
	void RemoveAll(const UObject* Object);
	void Clear() { InvocationList.Empty(); }
	FString ToString() const;
	void ProcessMulticastDelegate(void* Parameters) const;
	template <class UObjectTemplate> void ProcessMulticastDelegate(void* Parameters) const { ProcessMulticastDelegate(Parameters); }
	TArray<UObject*> GetAllObjects() const;
	const TArray<FScriptDelegate>& GetInvocationList() const { return InvocationList; }

	bool operator==(const FMulticastScriptDelegate& Other) const { return InvocationList == Other.InvocationList; }
	bool operator!=(const FMulticastScriptDelegate& Other) const { return !(*this == Other); }

private:
	TArray<FScriptDelegate> InvocationList;
};
