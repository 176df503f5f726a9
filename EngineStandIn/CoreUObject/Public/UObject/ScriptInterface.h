// FScriptInterface / TScriptInterface<I>: an object and its interface pointer.
#pragma once

#include "UObject/Object.h"

class FScriptInterface
{
public:
	FScriptInterface() = default;
	FScriptInterface(UObject* InObject, void* InInterface) : ObjectPointer(InObject), InterfacePointer(InInterface) {}
	UObject* GetObject() const { return ObjectPointer; }
	UObject*& GetObjectRef() { return ObjectPointer; }
	void* GetInterface() const { return ObjectPointer ? InterfacePointer : nullptr; }
	void SetObject(UObject* InObject) { ObjectPointer = InObject; if (!InObject) { InterfacePointer = nullptr; } }
	void SetInterface(void* InInterface) { InterfacePointer = InInterface; }
	explicit operator bool() const { return GetInterface() != nullptr || ObjectPointer != nullptr; }
	bool operator==(const FScriptInterface& Other) const { return GetInterface() == Other.GetInterface() && ObjectPointer == Other.ObjectPointer; }
	bool operator!=(const FScriptInterface& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FScriptInterface& I) { return GetTypeHash((const void*)I.ObjectPointer); }
private:
	UObject* ObjectPointer = nullptr;
	void* InterfacePointer = nullptr;
};

template <class InterfaceType>
class TScriptInterface : public FScriptInterface
{
public:
	TScriptInterface() = default;
	TScriptInterface(std::nullptr_t) {}
	template <class U>
	TScriptInterface(U* Source)
	{
		SetObject((UObject*)Source);
		SetInterface(Source ? (void*)Cast<InterfaceType>((UObject*)Source) : nullptr);
	}
	InterfaceType* GetInterface() const { return (InterfaceType*)FScriptInterface::GetInterface(); }
	InterfaceType* operator->() const { return GetInterface(); }
	InterfaceType& operator*() const { return *GetInterface(); }
	explicit operator bool() const { return GetInterface() != nullptr; }
};
