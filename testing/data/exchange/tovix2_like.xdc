<?xml version="1.0" encoding="UTF-8"?>
<!-- A Tovix2-like controller for the XDC export and import over the fake controller: its device and slave
     profiles, and two interconnection profiles (the networks behind it) with one value each. -->
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN DEVICE PROFILE</ProfileIdentification>
			<ProfileName>Network Controller</ProfileName>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="device.xdc" fileCreator="Nobody" fileCreationDate="2001-01-01" fileVersion="9">
			<DeviceIdentity>
				<vendorName>Korvel Antriebstechnik</vendorName>
				<vendorID>0x0000019C</vendorID>
				<productName>Network Controller</productName>
				<productID>#x80000001</productID>
				<orderNumber>NC-1</orderNumber>
				<version versionType="APPVER">0x0004</version>
				<version versionType="SW">0x0105</version>
				<version versionType="HW">0x7001</version>
				<version versionType="APPNB">0x0002</version>
				<version versionType="BOOT">0x0001</version>
			</DeviceIdentity>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="internal.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="50"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="5" accessType="ro" defaultValue="1" PDOmapping="no"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0x0000019C" PDOmapping="no"/>
					</CANopenObject>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0005=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="127" nodeName="Internal Master" actualBaudRate="1000" networkNumber="1" networkName="Internal Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="controller.xdc" fileCreator="Author" fileCreationDate="2012-03-05" fileVersion="2">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0007" accessType="ro" defaultValue="0x00000195" PDOmapping="no" actualValue="0x00000195"/>
					<CANopenObject index="6040" name="Controlword" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="15"/>
					<CANopenObject index="6060" name="Modes of Operation" objectType="7" dataType="0002" accessType="rw" defaultValue="1" PDOmapping="no" actualValue="-3"/>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0002=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="500 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="true" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="5" nodeName="Axis" actualBaudRate="500" networkNumber="1" networkName="Machine" CANopenManager="FALSE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="slave.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="100"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="5" accessType="ro" defaultValue="1" PDOmapping="no"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0x0000019C" PDOmapping="no"/>
					</CANopenObject>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0005=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="1" nodeName="Slave Master" actualBaudRate="1000" networkNumber="2" networkName="Slave Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
