<?xml version="1.0" encoding="UTF-8"?>
<!-- A configuration in the first version of the format: its communication profile names no entity type,
     which makes it the slave profile. -->
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.canopen.org/xml/1.0 CANopen.xsd">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN device profile</ProfileIdentification>
			<ProfileRevision>1</ProfileRevision>
			<ProfileName>Axis Module</ProfileName>
			<ProfileSource/>
			<ProfileClassID>Device</ProfileClassID>
			<ISO15745Reference>
				<ISO15745Part>1</ISO15745Part>
				<ISO15745Edition>1</ISO15745Edition>
				<ProfileTechnology>CANopen</ProfileTechnology>
			</ISO15745Reference>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="axis.xdc" fileCreator="Test bench" fileCreationDate="2021-04-12" fileCreationTime="08:30:00" fileVersion="3">
			<DeviceIdentity>
				<vendorName>Tooling Werke</vendorName>
				<vendorID>0x000000AB</vendorID>
				<productName>Axis Module</productName>
				<productID>0x01040002</productID>
				<orderNumber>AX-1</orderNumber>
				<version versionType="SW">0x0104</version>
				<version versionType="APPNB">0x0002</version>
			</DeviceIdentity>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN comm net profile</ProfileIdentification>
			<ProfileRevision>1</ProfileRevision>
			<ProfileName>Slave</ProfileName>
			<ProfileSource/>
			<ProfileClassID>CommunicationNetwork</ProfileClassID>
			<ISO15745Reference>
				<ISO15745Part>1</ISO15745Part>
				<ISO15745Edition>1</ISO15745Edition>
				<ProfileTechnology>CANopen</ProfileTechnology>
			</ISO15745Reference>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="axis.xdc" fileCreator="Test bench" fileCreationDate="2021-04-12" fileCreationTime="08:30:00" fileModifiedBy="Commissioning" fileModificationDate="2021-05-03" fileModificationTime="17:05:00" fileVersion="3">
			<ApplicationLayers>
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0007" accessType="ro" defaultValue="0x00020192" PDOmapping="no" actualValue="0x00020192"/>
					<CANopenObject index="1008" name="Device Name" objectType="7" dataType="0009" accessType="const" defaultValue="Axis Module" PDOmapping="no"/>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="100"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="2" PDOmapping="no"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0x000000AB" PDOmapping="no"/>
						<CANopenSubObject subIndex="02" name="Product Code" objectType="7" dataType="0007" accessType="ro" defaultValue="0x01040002" PDOmapping="no"/>
					</CANopenObject>
					<CANopenObject index="2000" name="Current Limits" objectType="8" subNumber="3">
						<CANopenSubObject subIndex="00" name="Number of Limits" objectType="7" dataType="0005" accessType="ro" defaultValue="2" PDOmapping="no"/>
						<CANopenSubObject subIndex="01" name="Peak Current" objectType="7" dataType="0006" accessType="rw" lowLimit="0" highLimit="3000" defaultValue="1500" PDOmapping="no" actualValue="1800"/>
						<CANopenSubObject subIndex="02" name="Continuous Current" objectType="7" dataType="0006" accessType="rw" lowLimit="0" highLimit="0x0BB8" defaultValue="0x02EE" PDOmapping="no" objFlags="2"/>
					</CANopenObject>
					<CANopenObject index="6040" name="Controlword" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="RPDO"/>
					<CANopenObject index="6041" name="Statusword" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="TPDO"/>
					<CANopenObject index="6060" name="Modes of Operation" objectType="7" dataType="0002" accessType="rw" defaultValue="1" PDOmapping="optional" actualValue="-3"/>
					<CANopenObject index="607A" name="Target Position" objectType="7" dataType="0004" accessType="rw" lowLimit="-1000000" highLimit="1000000" defaultValue="0" PDOmapping="default" actualValue="-25000"/>
				</CANopenObjectList>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="250 Kbps"/>
						<supportedBaudRate value="500 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="true" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="5" nodeName="Axis" actualBaudRate="500" networkNumber="1" networkName="Line" CANopenManager="false"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
