// FUObjectArray: every object in registration order, with listeners for creation and for objects that are
// marked as garbage (the stand-in never deletes objects).
#pragma once

#include "UObject/ObjectMacros.h"

class UObjectBase;

class COREUOBJECT_API FUObjectArray
{
public:
	class FUObjectCreateListener
	{
	public:
		virtual ~FUObjectCreateListener() = default;
		/** After the object is fully constructed (properties initialised, default sub-objects made). */
		virtual void NotifyUObjectCreated(const UObjectBase* Object, int32 Index) = 0;
		virtual void OnUObjectArrayShutdown() {}
	};
	class FUObjectDeleteListener
	{
	public:
		virtual ~FUObjectDeleteListener() = default;
		/** When the object is marked as garbage. */
		virtual void NotifyUObjectDeleted(const UObjectBase* Object, int32 Index) = 0;
		virtual void OnUObjectArrayShutdown() {}
	};

	void AddUObjectCreateListener(FUObjectCreateListener* Listener);
	void RemoveUObjectCreateListener(FUObjectCreateListener* Listener);
	void AddUObjectDeleteListener(FUObjectDeleteListener* Listener);
	void RemoveUObjectDeleteListener(FUObjectDeleteListener* Listener);

	int32 GetObjectArrayNum() const;
	int32 ObjectToIndex(const UObjectBase* Object) const;
	/** The object in a slot (null for an empty slot); garbage objects included. */
	UObjectBase* IndexToObject(int32 Index) const;
};

COREUOBJECT_API extern FUObjectArray GUObjectArray;
