<?xml version="1.0" encoding="UTF-8"?>
<!-- A network configuration of the exchange tests: the controller's device profile and slave profile, and
     two interconnection profiles (the nodes 0 and 1) with a master profile and the slave profile between
     them. Identifications in other letter cases are still profiles of their kind. -->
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
			<ProfileIdentification>can comm net profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="internal.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileCreationTime="10:30:00" fileModificationDate="2015-02-20" fileModificationTime="16:45:10" fileModifiedBy="Reviewer" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="50"/>
				</CANopenObjectList>
				<dummyUsage>
					<dummy entry="Dummy0002=1"/>
					<dummy entry="Dummy0005=1"/>
					<dummy entry="Unrelated=1"/>
				</dummyUsage>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
						<supportedBaudRate value="250Kbps and more"/>
						<supportedBaudRate value="auto"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="true" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<CANopenMasterFeatures bootUpMaster="true"/>
				<deviceCommissioning nodeID="127" nodeName="Internal Master" actualBaudRate="1000" networkNumber="1" networkName="Internal Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody>
			<ApplicationLayers communicationEntityType="master">
				<CANopenObjectList>
					<CANopenObject index="1F80" name="NMT Startup" objectType="7" dataType="0007" accessType="rw" PDOmapping="no"/>
				</CANopenObjectList>
			</ApplicationLayers>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
			<ProfileName>Slave</ProfileName>
		</ProfileHeader>
		<ProfileBody fileName="controller.xdc" fileCreator="Author" fileCreationDate="2012-03-05" fileVersion="2">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="0x1000" name="Device Type" objectType="7" dataType="07" accessType="ro" defaultValue="0x00000195" PDOmapping="no" actualValue="0x00000195"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="9">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="5" accessType="const" defaultValue="2" PDOmapping="no"/>
						<CANopenSubObject subIndex="0x01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0x0000019C" PDOmapping="no" objFlags="3"/>
						<CANopenSubObject subIndex="2" name="Product Code" objectType="7" dataType="07" accessType="ro" PDOmapping="no"/>
					</CANopenObject>
					<CANopenObject index="6040" name="Controlword" objectType="7" dataType="06" accessType="RW" defaultValue="0" PDOmapping="rpdo" lowLimit="0" highLimit="0xFFFF" actualValue="15"/>
					<CANopenObject index="6041" name="Statusword" objectType="7" dataType="06" accessType="RW" defaultValue="0" PDOmapping="tpdo" actualValue=""/>
					<CANopenObject index="6060" name="Modes of Operation" objectType="7" dataType="02" accessType="rw" defaultValue="1" PDOmapping="optional" actualValue="-3"/>
					<CANopenObject index="6062" name="Position Demand" objectType="7" dataType="04" accessType="ro" PDOmapping="TPDO"/>
					<CANopenObject index="1400" name="Receive PDO Parameter" objectType="9" subNumber="2"/>
					<CANopenObject index="2000" name="Motor Name" objectType="7" dataType="09" accessType="rw" defaultValue="Motor" PDOmapping="no" actualValue="Servo &amp; Brake &lt;1&gt;"/>
				</CANopenObjectList>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="500 Kbps"/>
						<supportedBaudRate value="250 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="2" granularity="8" bootUpSlave="true" nrOfTxPDO="4" nrOfRxPDO="2" layerSettingServiceSlave="true"/>
				<deviceCommissioning nodeID="5" nodeName="Axis" actualBaudRate="500" networkNumber="1" networkName="Machine" CANopenManager="FALSE"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="slave-network.xdc" fileCreator="Engineer" fileCreationDate="2015-13-01" fileVersion="1">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1016" name="Consumer Heartbeat Time" objectType="8" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="05" accessType="ro" defaultValue="1" PDOmapping="no"/>
						<CANopenSubObject name="Consumer 1" objectType="7" dataType="07" accessType="rw" PDOmapping="no"/>
					</CANopenObject>
				</CANopenObjectList>
			</ApplicationLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="0"/>
				<deviceCommissioning nodeID="1" nodeName="Slave Master"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
