<?xml version="1.0" encoding="utf-8"?>
<!-- The CANopen description of the Vantra controller's objects (written by generate_canopen_files.py from objects.csv: do not edit) -->
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">
<ISO15745Profile>
<ProfileHeader><ProfileIdentification>CAN device profile</ProfileIdentification><ProfileRevision>1</ProfileRevision><ProfileName>Vantra</ProfileName><ProfileSource/><ProfileClassID>Device</ProfileClassID><ISO15745Reference><ISO15745Part>1</ISO15745Part><ISO15745Edition>1</ISO15745Edition><ProfileTechnology>CANopen</ProfileTechnology></ISO15745Reference></ProfileHeader>
<ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="Vantra.xdc" fileCreator="Korvel" fileCreationDate="2026-12-17" fileCreationTime="12:00:00" fileModificationDate="2026-12-17" fileModificationTime="12:00:00" fileModifiedBy="Korvel" fileVersion="1" supportedLanguages="en">
<DeviceIdentity>
<vendorName readOnly="true">Korvel Antriebstechnik</vendorName>
<vendorID readOnly="true">0x0000019C</vendorID>
<productName readOnly="true">Vantra</productName>
<productID readOnly="true">0x01020001</productID>
<orderNumber readOnly="true">VANTRA</orderNumber>
<version versionType="SW" readOnly="true">0x0102</version>
<version versionType="HW" readOnly="true">0x0003</version>
<version versionType="APPNB" readOnly="true">0x0001</version>
<version versionType="APPVER" readOnly="true">0x0100</version>
<specificationRevision readOnly="true">1.0</specificationRevision>
</DeviceIdentity>
</ProfileBody>
</ISO15745Profile>
<ISO15745Profile>
<ProfileHeader><ProfileIdentification>CAN comm net profile</ProfileIdentification><ProfileRevision>1</ProfileRevision><ProfileName>Slave</ProfileName><ProfileSource/><ProfileClassID>CommunicationNetwork</ProfileClassID><ISO15745Reference><ISO15745Part>1</ISO15745Part><ISO15745Edition>1</ISO15745Edition><ProfileTechnology>CANopen</ProfileTechnology></ISO15745Reference></ProfileHeader>
<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="Vantra.xdc" fileCreator="Korvel" fileCreationDate="2026-12-17" fileCreationTime="12:00:00" fileModificationDate="2026-12-17" fileModificationTime="12:00:00" fileModifiedBy="Korvel" fileVersion="1" supportedLanguages="en">
<ApplicationLayers communicationEntityType="slave">
<identity><vendorID>0x0000019C</vendorID><productID>0x01020001</productID></identity>
<CANopenObjectList>
<CANopenObject index="2000" name="Controlword" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2001" name="Statusword" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2003" name="Object 2003" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Error word" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Warning mask" objectType="7" dataType="07" accessType="rw" defaultValue="0xFFFFFFFF" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Error details" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="2005" name="Object 2005" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Store parameters" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Restore default parameters" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Restore application parameters" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3012" name="Digital input states" objectType="7" dataType="05" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4150" name="Position window" objectType="9" subNumber="3">
<CANopenSubObject subIndex="00" name="Position window" objectType="7" dataType="05" accessType="ro" defaultValue="2" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="01" name="Position window width" objectType="7" dataType="07" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Position window time" objectType="7" dataType="06" accessType="rw" defaultValue="10" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4310" name="Object 4310" objectType="9" subNumber="4">
<CANopenSubObject subIndex="01" name="Analog input offset 1" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Analog input offset 2" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Analog input offset 3" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Analog input offset 4" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="5000" name="Device name" objectType="7" dataType="09" accessType="ro" defaultValue="Vantra" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5001" name="Serial number" objectType="7" dataType="1B" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5002" name="Object 5002" objectType="9" subNumber="5">
<CANopenSubObject subIndex="01" name="Software version" objectType="7" dataType="06" accessType="ro" defaultValue="0x0102" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Hardware version" objectType="7" dataType="06" accessType="ro" defaultValue="0x0003" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Application number" objectType="7" dataType="06" accessType="ro" defaultValue="0x0001" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Application version" objectType="7" dataType="06" accessType="ro" defaultValue="0x0100" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Boot block version" objectType="7" dataType="06" accessType="ro" defaultValue="0x0001" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="6060" name="Modes of operation" objectType="7" dataType="02" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="6073" name="Maximum current" objectType="7" dataType="06" accessType="rw" defaultValue="2500" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="6081" name="Profile velocity" objectType="7" dataType="07" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="6083" name="Profile acceleration" objectType="7" dataType="07" accessType="rw" defaultValue="5000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2110" name="Diagnosis maximum messages" objectType="7" dataType="05" accessType="ro" defaultValue="16" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2111" name="Diagnosis newest message" objectType="7" dataType="05" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2112" name="Diagnosis last message" objectType="7" dataType="05" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2113" name="Diagnosis message buffer" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2400" name="Recorder memory" objectType="7" dataType="0F" accessType="ro" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2401" name="Recorder sampling period" objectType="7" dataType="07" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2402" name="Recorder pretrigger share" objectType="7" dataType="06" accessType="rw" defaultValue="10" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2403" name="Recorder samples per channel" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2404" name="Recorder recorded samples" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2405" name="Recorder start offset" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2410" name="Recorder channel 1" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2411" name="Recorder channel 2" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2420" name="Trigger variable" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2421" name="Trigger mode" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2422" name="Trigger high value" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2423" name="Trigger low value" objectType="7" dataType="07" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2424" name="Trigger mask" objectType="7" dataType="07" accessType="rw" defaultValue="0xFFFFFFFF" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3100" name="Object 3100" objectType="9" subNumber="6">
<CANopenSubObject subIndex="01" name="DI1 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="DI2 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="DI3 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="DI4 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="DI5 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="DI6 mask" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3101" name="Object 3101" objectType="9" subNumber="7">
<CANopenSubObject subIndex="01" name="DI1 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="DI2 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="DI3 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="DI4 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="DI5 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="DI6 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="DO1 polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3102" name="Object 3102" objectType="9" subNumber="6">
<CANopenSubObject subIndex="01" name="DI1 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="DI2 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="DI3 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="DI4 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="DI5 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="DI6 direction" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3103" name="DI1 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3104" name="DI2 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3105" name="DI3 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3106" name="DI4 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="310A" name="DI5 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="310B" name="DI6 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3110" name="DI1 output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3111" name="DI2 output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3112" name="DI3 output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3113" name="DI4 output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3107" name="Digital output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3108" name="Digital output function state" objectType="7" dataType="05" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3109" name="Digital output states" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3040" name="Analog input function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3041" name="Analog input value" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3050" name="Analog output function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3051" name="Analog output value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3060" name="X1 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3061" name="X2 function" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2002" name="Object 2002" objectType="9" subNumber="1">
<CANopenSubObject subIndex="02" name="Info register" objectType="7" dataType="07" accessType="ro" defaultValue="0x00000012" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3000" name="Actual current" objectType="7" dataType="04" accessType="ro" defaultValue="850" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3001" name="Actual velocity" objectType="7" dataType="04" accessType="ro" defaultValue="1500" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3002" name="Actual speed" objectType="7" dataType="04" accessType="ro" defaultValue="1500" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3003" name="Measured speed" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3004" name="PWM input value" objectType="7" dataType="04" accessType="ro" defaultValue="35" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3005" name="Object 3005" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Hall sensor state" objectType="7" dataType="05" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Commutation step" objectType="7" dataType="05" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="PWM output value" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3006" name="Position counter" objectType="7" dataType="04" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3007" name="Demand position" objectType="7" dataType="04" accessType="ro" defaultValue="12400" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3008" name="DC bus voltage" objectType="7" dataType="04" accessType="ro" defaultValue="48000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3010" name="Object 3010" objectType="9" subNumber="6">
<CANopenSubObject subIndex="01" name="Analog input value 1" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Analog input value 2" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Analog input value 3" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Analog input value 4" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Analog input value 5" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Analog input value 6" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3400" name="Object 3400" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Encoder channel counter" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Encoder error counter" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3401" name="Object 3401" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Motor current channel 1" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Motor current channel 2" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Motor current channel 3" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3402" name="Object 3402" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Back-EMF signal" objectType="7" dataType="03" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Back-EMF channel" objectType="7" dataType="05" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3011" name="Object 3011" objectType="9" subNumber="1">
<CANopenSubObject subIndex="01" name="Temperature" objectType="7" dataType="06" accessType="ro" defaultValue="35" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3014" name="RC servo input value" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3300" name="Tuning status" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3301" name="Tuning result" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="3020" name="Object 3020" objectType="9" subNumber="2">
<CANopenSubObject subIndex="02" name="Current demand value" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Current loop actual value" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3021" name="Object 3021" objectType="9" subNumber="2">
<CANopenSubObject subIndex="02" name="Speed demand value" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Velocity loop actual value" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3025" name="Object 3025" objectType="9" subNumber="1">
<CANopenSubObject subIndex="02" name="Set value offset from input" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3026" name="Object 3026" objectType="9" subNumber="1">
<CANopenSubObject subIndex="02" name="Velocity error" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3029" name="Object 3029" objectType="9" subNumber="1">
<CANopenSubObject subIndex="01" name="Current gain from input" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3030" name="Object 3030" objectType="9" subNumber="1">
<CANopenSubObject subIndex="01" name="Speed gain from input" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3032" name="Object 3032" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="IxR compensation input" objectType="7" dataType="04" accessType="ro" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Encoder count" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="3034" name="Object 3034" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Speed feedback 1" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed feedback 2" objectType="7" dataType="04" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4000" name="Motor type" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4001" name="Object 4001" objectType="9" subNumber="9">
<CANopenSubObject subIndex="01" name="Nominal current" objectType="7" dataType="06" accessType="rw" defaultValue="1200" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Max. output current limit" objectType="7" dataType="06" accessType="rw" defaultValue="2400" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Number of pole pairs" objectType="7" dataType="05" accessType="rw" defaultValue="4" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Max. permissible speed" objectType="7" dataType="06" accessType="rw" defaultValue="12000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Thermal time constant winding" objectType="7" dataType="06" accessType="rw" defaultValue="14" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Terminal resistance" objectType="7" dataType="06" accessType="rw" defaultValue="1500" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="Terminal inductance" objectType="7" dataType="06" accessType="rw" defaultValue="350" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="08" name="Speed constant" objectType="7" dataType="06" accessType="rw" defaultValue="230" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="0B" name="Motor polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4010" name="Object 4010" objectType="9" subNumber="5">
<CANopenSubObject subIndex="01" name="Rotor position detection" objectType="7" dataType="05" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed sensor" objectType="7" dataType="05" accessType="rw" defaultValue="2" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Encoder pulse number" objectType="7" dataType="06" accessType="rw" defaultValue="500" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="DC tacho constant" objectType="7" dataType="06" accessType="rw" defaultValue="520" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Sensor polarity" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4020" name="Object 4020" objectType="9" subNumber="4">
<CANopenSubObject subIndex="01" name="Operation enable" objectType="7" dataType="05" accessType="rw" defaultValue="1" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Mode of operation" objectType="7" dataType="05" accessType="rw" defaultValue="2" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Operation mode options" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Operation mode source" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4110" name="Object 4110" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Ramp acceleration" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Ramp deceleration" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Input deceleration" objectType="7" dataType="06" accessType="rw" defaultValue="2000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4111" name="Minimal speed" objectType="7" dataType="06" accessType="rw" defaultValue="10" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4120" name="Digital line setup" objectType="7" dataType="07" accessType="rw" defaultValue="0x00000000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4121" name="Digital pin functions" objectType="7" dataType="07" accessType="rw" defaultValue="0x00000000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4122" name="Object 4122" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Digital input state" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Digital input function mask" objectType="7" dataType="06" accessType="rw" defaultValue="0x03FE" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4123" name="Digital output configuration" objectType="7" dataType="07" accessType="rw" defaultValue="0x00000000" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4124" name="Digital output state" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4125" name="Object 4125" objectType="9" subNumber="4">
<CANopenSubObject subIndex="01" name="Speed comparator lower limit" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed comparator upper limit" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Speed comparator limit below" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Speed comparator configuration" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4126" name="Object 4126" objectType="9" subNumber="4">
<CANopenSubObject subIndex="01" name="Current comparator lower limit" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Current comparator upper limit" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Current comparator limit below" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Current comparator configuration" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4130" name="Analog input functionalities" objectType="7" dataType="07" accessType="rw" defaultValue="0x00000001" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4131" name="Analog input function mask" objectType="7" dataType="05" accessType="rw" defaultValue="0x3E" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4132" name="Analog output configuration" objectType="7" dataType="05" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4133" name="Object 4133" objectType="9" subNumber="7">
<CANopenSubObject subIndex="01" name="Analog output 1 slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Analog output 1 offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Analog output 1 fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Analog output 1 point 1 input" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Analog output 1 point 1 value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Analog output 1 point 2 input" objectType="7" dataType="03" accessType="rw" defaultValue="10000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="Analog output 1 point 2 value" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4134" name="Object 4134" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Analog output 2 slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Analog output 2 offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Analog output 2 fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4140" name="Object 4140" objectType="9" subNumber="8">
<CANopenSubObject subIndex="01" name="Current set value slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Current set value offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Current set value fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Current set value second fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Current set value point 1 input" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Current set value point 1 value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="Current set value point 2 input" objectType="7" dataType="03" accessType="rw" defaultValue="10000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="08" name="Current set value point 2 value" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4141" name="Object 4141" objectType="9" subNumber="8">
<CANopenSubObject subIndex="01" name="Speed set value slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed set value offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Speed set value fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Speed set value second fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Speed set value point 1 input" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Speed set value point 1 value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="Speed set value point 2 input" objectType="7" dataType="03" accessType="rw" defaultValue="10000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="08" name="Speed set value point 2 value" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4144" name="Object 4144" objectType="9" subNumber="7">
<CANopenSubObject subIndex="01" name="Set value offset slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Set value offset offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Set value offset fixed value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Set value offset point 1 input" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Set value offset point 1 value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Set value offset point 2 input" objectType="7" dataType="03" accessType="rw" defaultValue="10000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="07" name="Set value offset point 2 value" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4145" name="Object 4145" objectType="9" subNumber="6">
<CANopenSubObject subIndex="01" name="Ramp slope" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Ramp offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Ramp point 1 input" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Ramp point 1 value" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="05" name="Ramp point 2 input" objectType="7" dataType="03" accessType="rw" defaultValue="10000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="06" name="Ramp point 2 value" objectType="7" dataType="03" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4011" name="Object 4011" objectType="9" subNumber="4">
<CANopenSubObject subIndex="01" name="Startup current" objectType="7" dataType="06" accessType="rw" defaultValue="500" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Startup speed" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Startup ramp" objectType="7" dataType="06" accessType="rw" defaultValue="2000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="04" name="Startup time" objectType="7" dataType="06" accessType="rw" defaultValue="500" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4200" name="Object 4200" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Current controller gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Current controller integral gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4201" name="Object 4201" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Speed controller gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed controller integral gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4202" name="Object 4202" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Speed cascade gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Speed cascade integral gain" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4203" name="Object 4203" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="IxR compensation" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Open-loop speed offset" objectType="7" dataType="03" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4300" name="Tuning command" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="4301" name="Object 4301" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Current tuning amplitude" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Current controller stiffness" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="4302" name="Object 4302" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Speed tuning amplitude" objectType="7" dataType="06" accessType="rw" defaultValue="1000" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Speed controller stiffness" objectType="7" dataType="06" accessType="rw" defaultValue="100" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="5017" name="Recorder control" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5018" name="Recorder status" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5019" name="Recording running" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="501A" name="Recorded samples" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="501B" name="Recorder start index" objectType="7" dataType="06" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="2100" name="Command" objectType="7" dataType="06" accessType="wo" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5010" name="Object 5010" objectType="9" subNumber="2">
<CANopenSubObject subIndex="01" name="Recorder channel 1 object" objectType="7" dataType="07" accessType="ro" defaultValue="0x30210002" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Recorder channel 2 object" objectType="7" dataType="07" accessType="ro" defaultValue="0x30030000" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
<CANopenObject index="5011" name="Recorder sampling period" objectType="7" dataType="08" accessType="ro" defaultValue="0.001" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="501C" name="Recorder data" objectType="7" dataType="0F" accessType="ro" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5020" name="Operating hours" objectType="7" dataType="07" accessType="ro" defaultValue="1234" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5021" name="Power cycles" objectType="7" dataType="07" accessType="ro" defaultValue="56" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5022" name="Error count" objectType="7" dataType="07" accessType="ro" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5030" name="Data log" objectType="7" dataType="0F" accessType="ro" PDOmapping="no" objFlags="0000"/>
<CANopenObject index="5FFF" name="Object 5FFF" objectType="9" subNumber="3">
<CANopenSubObject subIndex="01" name="Download command" objectType="7" dataType="07" accessType="wo" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="02" name="Section counter" objectType="7" dataType="06" accessType="rw" defaultValue="0" PDOmapping="no" objFlags="0000"/>
<CANopenSubObject subIndex="03" name="Section data" objectType="7" dataType="0F" accessType="rw" PDOmapping="no" objFlags="0000"/>
</CANopenObject>
</CANopenObjectList>
</ApplicationLayers>
<TransportLayers><PhysicalLayer><baudRate><supportedBaudRate value="1000 Kbps"/><supportedBaudRate value="500 Kbps"/><supportedBaudRate value="250 Kbps"/><supportedBaudRate value="125 Kbps"/></baudRate></PhysicalLayer></TransportLayers>
<NetworkManagement><CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" selfStartingDevice="false" SDORequestingDevice="false" granularity="8" nrOfRxPDO="0" nrOfTxPDO="0" bootUpSlave="true" layerSettingServiceSlave="false"/><deviceCommissioning nodeID="1" nodeName="Vantra" actualBaudRate="500" networkNumber="0" networkName="" CANopenManager="FALSE"/></NetworkManagement>
</ProfileBody>
</ISO15745Profile>
</ISO15745ProfileContainer>
